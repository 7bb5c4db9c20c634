// The page's RTCDataChannel over a native channel: the members the link layer uses. Sends are
// queued natively in order; the buffered amount is this side's count of bytes not yet known to
// be gone, so it never reads lower than the native queue.
import { bytesToBase64, type PeerTransport } from "./transport";

// The native queue refuses a send while this much waits; the page refuses it first.
export const MAX_BUFFERED_AMOUNT = 2 * 1024 * 1024;

type Handler = ((event: Event) => void) | null;

export class NativeDataChannel extends EventTarget {
  readonly label: string;
  readonly ordered = true;
  readonly protocol = "";
  readonly negotiated = false;
  binaryType: BinaryType = "arraybuffer";
  onopen: Handler = null;
  onclose: Handler = null;
  onerror: Handler = null;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onbufferedamountlow: Handler = null;

  #readyState: RTCDataChannelState = "connecting";
  #threshold = 0;
  #nativeAmount = 0;
  #inFlight = 0;
  readonly #ids: Promise<{ connectionId: number; channelId: number }>;

  constructor(
    label: string,
    readonly transport: PeerTransport,
    ids: Promise<{ connectionId: number; channelId: number }>,
  ) {
    super();
    this.label = label;
    this.#ids = ids;
    ids.catch(() => this.closed());
  }

  get readyState(): RTCDataChannelState {
    return this.#readyState;
  }
  get bufferedAmount(): number {
    return this.#nativeAmount + this.#inFlight;
  }
  get bufferedAmountLowThreshold(): number {
    return this.#threshold;
  }
  set bufferedAmountLowThreshold(value: number) {
    this.#threshold = Math.max(0, Math.floor(Number(value) || 0));
    void this.#call("set_buffered_amount_low_threshold", { threshold: this.#threshold }).catch(() => {});
  }

  send(data: string | ArrayBuffer | ArrayBufferView): void {
    if (this.#readyState !== "open") throw new DOMException("The data channel is not open", "InvalidStateError");
    const args = typeof data === "string" ? { text: data } : { dataB64: bytesToBase64(toBytes(data)) };
    const size = typeof data === "string" ? new TextEncoder().encode(data).length : toBytes(data).length;
    if (this.bufferedAmount >= MAX_BUFFERED_AMOUNT) {
      throw new DOMException("The data channel's send queue is full", "OperationError");
    }
    this.#inFlight += size;
    this.#call<number>("send", args).then(
      (amount) => this.#account(amount, -size),
      () => {
        // A message that did not go leaves a hole in the stream: the channel ends, visibly.
        this.#account(this.#nativeAmount, -size);
        this.fire(new Event("error"));
        this.close();
      },
    );
  }

  // From now on the native side carries this channel's binary messages to and from the LAN
  // bridge session, and this side hears none of them.
  pipeToBridge(sessionId: string): Promise<void> {
    return this.#call("pipe_to_lan_bridge", { sessionId });
  }
  unpipeBridge(): Promise<void> {
    return this.#call("unpipe_lan_bridge", {});
  }

  close(): void {
    if (this.#readyState === "closed" || this.#readyState === "closing") return;
    this.#readyState = "closing";
    void this.#call("close_channel", {}).catch(() => this.closed());
  }

  // What the native side reports.
  opened(): void {
    if (this.#readyState !== "connecting") return;
    this.#readyState = "open";
    this.fire(new Event("open"));
  }
  message(data: string | ArrayBuffer): void {
    if (this.#readyState === "closed") return;
    this.fire(new MessageEvent("message", { data }));
  }
  amountLow(amount: number): void {
    this.#account(amount, 0);
  }
  closed(): void {
    if (this.#readyState === "closed") return;
    this.#readyState = "closed";
    this.#nativeAmount = 0;
    this.fire(new Event("close"));
  }

  // The low-water event fires whenever the amount falls to the threshold from above, whether a
  // send's answer or the native queue draining brought it there.
  #account(nativeAmount: number, inFlightChange: number): void {
    const before = this.bufferedAmount;
    this.#nativeAmount = nativeAmount;
    this.#inFlight += inFlightChange;
    if (before > this.#threshold && this.bufferedAmount <= this.#threshold && this.#readyState === "open") {
      this.fire(new Event("bufferedamountlow"));
    }
  }

  private fire(event: Event): void {
    const handler = (this as unknown as Record<string, unknown>)[`on${event.type}`];
    if (typeof handler === "function") handler.call(this, event);
    this.dispatchEvent(event);
  }

  async #call<T>(operation: string, args: Record<string, unknown>): Promise<T> {
    const ids = await this.#ids;
    return this.transport.call<T>(operation, { ...ids, ...args });
  }
}

function toBytes(data: ArrayBuffer | ArrayBufferView): Uint8Array {
  return data instanceof ArrayBuffer ? new Uint8Array(data) : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
}
