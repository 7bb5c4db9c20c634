// A stand-in for RTCPeerConnection and its data channel in link tests: descriptions and states
// move when the test says, sends are recorded, and the channel opens or closes on demand.
import type { WireMessage } from "../src/api/messages";
import type { SignalSocket } from "../src/api/p2p/peer-link";
import type { OutgoingMessage } from "../src/api/socket";

export class FakeChannel {
  readyState: RTCDataChannelState = "connecting";
  bufferedAmount = 0;
  bufferedAmountLowThreshold = 0;
  binaryType = "blob";
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  readonly sent: (string | Uint8Array)[] = [];
  failSends = false;

  constructor(readonly label: string) {}

  send(data: string | Uint8Array): void {
    if (this.readyState !== "open" || this.failSends) throw new Error("not open");
    this.sent.push(typeof data === "string" ? data : data.slice());
  }
  close(): void {
    if (this.readyState === "closed") return;
    this.readyState = "closed";
    this.onclose?.();
  }
  open(): void {
    this.readyState = "open";
    this.onopen?.();
  }
  receive(data: string | Uint8Array): void {
    this.onmessage?.({ data: typeof data === "string" ? data : data.buffer.slice(data.byteOffset, data.byteOffset + data.byteLength) });
  }
}

export class FakePc {
  connectionState: RTCPeerConnectionState = "new";
  signalingState: RTCSignalingState = "stable";
  localDescription: RTCSessionDescriptionInit | null = null;
  remoteDescription: RTCSessionDescriptionInit | null = null;
  onicecandidate: ((event: { candidate: unknown }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  ondatachannel: ((event: { channel: FakeChannel }) => void) | null = null;
  channel: FakeChannel | null = null;
  readonly candidates: RTCIceCandidateInit[] = [];
  localType = "host";

  constructor(readonly config: RTCConfiguration & { iceCandidatePoolSize?: number }) {}

  createDataChannel(label: string): FakeChannel {
    this.channel = new FakeChannel(label);
    return this.channel;
  }
  async createOffer() {
    return { type: "offer" as const, sdp: "offer-sdp" };
  }
  async createAnswer() {
    return { type: "answer" as const, sdp: "answer-sdp" };
  }
  async setLocalDescription(d: RTCSessionDescriptionInit) {
    this.localDescription = d;
    this.signalingState = d.type === "offer" ? "have-local-offer" : "stable";
  }
  async setRemoteDescription(d: RTCSessionDescriptionInit) {
    this.remoteDescription = d;
    this.signalingState = d.type === "offer" ? "have-remote-offer" : "stable";
  }
  async addIceCandidate(c: RTCIceCandidateInit) {
    this.candidates.push(c);
  }
  async getStats() {
    return new Map<string, Record<string, unknown>>([
      ["T", { id: "T", type: "transport", selectedCandidatePairId: "P" }],
      ["P", { id: "P", type: "candidate-pair", state: "succeeded", localCandidateId: "L" }],
      ["L", { id: "L", type: "local-candidate", candidateType: this.localType }],
    ]);
  }
  close() {
    this.connectionState = "closed";
    this.channel?.close();
  }
  // The test's side.
  state(s: RTCPeerConnectionState) {
    this.connectionState = s;
    this.onconnectionstatechange?.();
  }
  announce(label = "qrnl") {
    this.channel = new FakeChannel(label);
    this.ondatachannel?.({ channel: this.channel });
  }
  localCandidate(candidate: string) {
    this.onicecandidate?.({ candidate: { candidate, sdpMid: "0", sdpMLineIndex: 0 } });
  }
}

export function fakePeers() {
  const created: FakePc[] = [];
  const create = (config: RTCConfiguration) => {
    const pc = new FakePc(config);
    created.push(pc);
    return pc as unknown as RTCPeerConnection;
  };
  return { created, create };
}

// The socket as the links see it, and the window events that bring them messages.
export class FakeSignals implements SignalSocket {
  open = true;
  readonly sent: OutgoingMessage[] = [];
  queue: OutgoingMessage[] = [];
  private readonly handlers = new Set<(m: WireMessage) => void>();

  send = (message: OutgoingMessage) => {
    if (this.open) {
      this.sent.push(message);
      return true;
    }
    this.queue.push(message);
    if (this.queue.length > 64) this.queue.shift();
    return false;
  };
  sendNow = (message: OutgoingMessage) => (this.open ? (this.sent.push(message), true) : false);
  withdraw = (messages: ReadonlySet<OutgoingMessage>) => void (this.queue = this.queue.filter((m) => !messages.has(m)));
  listen = (handler: (m: WireMessage) => void) => {
    this.handlers.add(handler);
    return () => void this.handlers.delete(handler);
  };
  push(type: string, payload: Record<string, unknown>): void {
    for (const h of [...this.handlers]) h({ type, payload });
  }
  of(type: string) {
    return this.sent.filter((m) => m.type === type);
  }
}
