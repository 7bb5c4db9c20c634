// The pump between one peer's data channel and its native LAN bridge session: bridge reads go
// to the channel in order, the channel's binary messages to the bridge in order. A stream that
// cannot go on whole (queue past its bound, a write that keeps failing, the channel gone) ends
// the session instead of losing bytes.
//
// The bridge reads its game's socket only while a window of its data is not yet acknowledged,
// so the pump acknowledges what it has handed to the channel: a game that sends faster than the
// channel carries waits in its own socket. Messages from the peer that arrive while a write is
// on its way go to the bridge together in the next write, so that direction is not held to one
// message per round trip of a call when the window is busy with the other.
//
// The end of the game's connection on either side travels in order with the bytes before it
// ("tunnel:close"), so the other side's game sees its peer go after the last of them.
//
// Over one of the window's own channels the native side carries the bytes itself (the pump then
// only passes the statuses on): through the page every chunk cost Base64 text, a script and a
// call, more than a core of the web process for a few MiB/s.
import { base64ToBuffer, bytesToBase64 } from "../../bridge/peer/transport";
import type { Invoker } from "../../bridge/commands";
import type { NativeEvents } from "../../state/deps";
import type { RoomPeerConnection } from "./peer-connection";

export const SEND_WAIT_MS = 8;
export const WRITE_TRIES = 40;
export const QUEUE_WARN_CHUNKS = 256;
// Game bytes waiting for the channel; past this the bridge has not waited for the channel.
export const QUEUE_LIMIT_BYTES = 8 * 1024 * 1024;
// Bytes handed to the channel that are acknowledged to the bridge in one call; well below the
// bridge's window of 2 MiB, so a bridge that waits always hears from the pump again.
export const ACK_STEP_BYTES = 256 * 1024;
// The most the peer's messages that one write to the bridge carries together.
export const WRITE_BATCH_BYTES = 256 * 1024;

export interface BridgeStatusPayload {
  session_id: string;
  state: string;
  detail?: string;
}

interface BridgeDataPayload {
  session_id: string;
  data_b64: string;
}

export type PumpConnection = Pick<
  RoomPeerConnection,
  "isChannelOpen" | "canSendBinary" | "sendBinary" | "onBinary" | "onChannelClose" | "bufferedAmount" | "onStreamEnd" | "signalStreamEnd"
> &
  Partial<Pick<RoomPeerConnection, "pipeToBridge" | "unpipeBridge">>;

export interface PumpDeps {
  call: Invoker;
  events: NativeEvents;
  timers: { setTimeout(run: () => void, ms: number): number };
  log(message: string, detail?: unknown): void;
}

export interface PumpHooks {
  status(payload: BridgeStatusPayload): void;
  // The stream broke; the pump has stopped and the caller ends the session.
  broken(reason: string): void;
}

// The peer's user id trimmed; empty is "default", as the native side names it.
export function bridgeSessionId(peerUserId: string): string {
  return peerUserId.trim() || "default";
}

// What the benchmark reads.
export interface PumpStats {
  queuedBytes: number;
  peakQueuedBytes: number;
  peakQueuedChunks: number;
  peakBufferedAmount: number;
  // The native side carries the bytes; the counts above stay as they were.
  piped: boolean;
}

// The native states that end a session's game connection on this side.
const STREAM_END_STATES = new Set(["closed", "error"]);

// In the pump's queues: the game's connection ended here (or, toward the bridge, at the peer).
const END = null;

export class BridgePump {
  private queue: (Uint8Array | typeof END)[] = [];
  private queuedBytes = 0;
  // Items put in the queue and items sent from it, over the pump's life, and who waits for a count.
  private queuedItems = 0;
  private sentItems = 0;
  private flushWaiters: { upTo: number; resolve: () => void }[] = [];
  private draining = false;
  private stopped = false;
  private unacknowledged = 0;
  // The peer's messages waiting for the bridge, in order, and whether a write is on its way.
  private toBridge: (Uint8Array | typeof END)[] = [];
  private writing = false;
  private offs: (() => void)[] = [];
  readonly stats: PumpStats = { queuedBytes: 0, peakQueuedBytes: 0, peakQueuedChunks: 0, peakBufferedAmount: 0, piped: false };

  private constructor(
    readonly sessionId: string,
    private readonly connection: PumpConnection,
    private readonly deps: PumpDeps,
    private readonly hooks: PumpHooks,
  ) {}

  static async attach(sessionId: string, connection: PumpConnection, deps: PumpDeps, hooks: PumpHooks): Promise<BridgePump> {
    const pump = new BridgePump(sessionId, connection, deps, hooks);
    pump.offs.push(connection.onBinary((bytes) => pump.fromPeer(bytes)));
    pump.offs.push(connection.onChannelClose(() => pump.break("the data channel closed")));
    pump.offs.push(connection.onStreamEnd(() => pump.peerStreamEnded()));
    const offData = await deps.events.listen<BridgeDataPayload>("lan-bridge-data", (p) => p?.session_id === sessionId && pump.fromBridge(p.data_b64));
    const offStatus = await deps.events.listen<BridgeStatusPayload>("lan-bridge-status", (p) => p?.session_id === sessionId && pump.status(p));
    pump.offs.push(offData, offStatus);
    if (!pump.stopped && connection.pipeToBridge) pump.stats.piped = await connection.pipeToBridge(sessionId).catch(() => false);
    if (pump.stopped) pump.detach();
    return pump;
  }

  // Resolves once what the bridge gave the pump so far is on the channel (at once when the pump
  // stops), so that a control text sent then goes behind it.
  flushed(): Promise<void> {
    if (this.stopped || this.sentItems >= this.queuedItems) return Promise.resolve();
    return new Promise((resolve) => this.flushWaiters.push({ upTo: this.queuedItems, resolve }));
  }

  private releaseFlushWaiters(all = false): void {
    const due = this.flushWaiters.filter((w) => all || w.upTo <= this.sentItems);
    this.flushWaiters = this.flushWaiters.filter((w) => !due.includes(w));
    for (const w of due) w.resolve();
  }

  detach(): void {
    if (this.stats.piped) this.connection.unpipeBridge?.();
    this.stats.piped = false;
    this.stopped = true;
    this.queue = [];
    this.queuedBytes = 0;
    this.toBridge = [];
    this.releaseFlushWaiters(true);
    for (const off of this.offs.splice(0)) off();
  }

  private break(reason: string): void {
    if (this.stopped) return;
    this.deps.log(`[LanTunnel:${this.sessionId}] ${reason}: the tunnel stops`);
    this.detach();
    this.hooks.broken(reason);
  }

  private status(payload: BridgeStatusPayload): void {
    if (this.stopped) return;
    this.hooks.status(payload);
    if (!STREAM_END_STATES.has(payload.state)) return;
    // Piped, the native side handed every byte to the channel before it told of the end.
    if (this.stats.piped) this.connection.signalStreamEnd();
    else {
      this.queue.push(END);
      this.queuedItems++;
      void this.drain();
    }
  }

  // Piped, the native side ends the session's connection itself, in order with the bytes.
  private peerStreamEnded(): void {
    if (this.stopped || this.stats.piped) return;
    this.toBridge.push(END);
    void this.writeAll();
  }

  private sleep(ms: number): Promise<void> {
    return new Promise((resolve) => this.deps.timers.setTimeout(resolve, ms));
  }

  private fromBridge(dataB64: unknown): void {
    if (this.stopped || typeof dataB64 !== "string") return;
    const bytes = new Uint8Array(base64ToBuffer(dataB64));
    if (bytes.length === 0) return;
    this.queue.push(bytes);
    this.queuedItems++;
    this.queuedBytes += bytes.length;
    this.stats.queuedBytes = this.queuedBytes;
    this.stats.peakQueuedBytes = Math.max(this.stats.peakQueuedBytes, this.queuedBytes);
    this.stats.peakQueuedChunks = Math.max(this.stats.peakQueuedChunks, this.queue.length);
    if (this.queuedBytes > QUEUE_LIMIT_BYTES) return this.break(`more than ${QUEUE_LIMIT_BYTES} bytes wait for the channel`);
    if (this.queue.length === QUEUE_WARN_CHUNKS) this.deps.log(`[LanTunnel:${this.sessionId}] ${QUEUE_WARN_CHUNKS} chunks wait for the channel`);
    void this.drain();
  }

  private async drain(): Promise<void> {
    if (this.draining) return;
    this.draining = true;
    try {
      while (!this.stopped && this.queue.length) {
        if (!this.connection.isChannelOpen()) return this.break("the data channel closed");
        const next = this.queue[0];
        if (!this.connection.canSendBinary() || !(next === END ? this.connection.signalStreamEnd() : this.connection.sendBinary(next))) {
          await this.sleep(SEND_WAIT_MS);
          continue;
        }
        this.queue.shift();
        this.sentItems++;
        this.releaseFlushWaiters();
        if (next === END) continue;
        const sent = next.length;
        this.queuedBytes -= sent;
        this.stats.queuedBytes = this.queuedBytes;
        this.acknowledge(sent);
        this.stats.peakBufferedAmount = Math.max(this.stats.peakBufferedAmount, this.connection.bufferedAmount());
      }
    } finally {
      this.draining = false;
    }
  }

  private acknowledge(bytes: number): void {
    this.unacknowledged += bytes;
    if (this.unacknowledged < ACK_STEP_BYTES) return;
    const acknowledged = this.unacknowledged;
    this.unacknowledged = 0;
    // A session that went hears nothing; the pump's own end comes from its status or channel.
    this.deps.call("lan_bridge_ack", { sessionId: this.sessionId, bytes: acknowledged }).catch(() => {});
  }

  private fromPeer(bytes: Uint8Array): void {
    if (this.stopped) return;
    this.toBridge.push(bytes.slice());
    void this.writeAll();
  }

  // One write at a time, in order; each takes every waiting message up to the batch size.
  private async writeAll(): Promise<void> {
    if (this.writing) return;
    this.writing = true;
    try {
      while (!this.stopped && this.toBridge.length) await this.write(this.nextBatch());
    } finally {
      this.writing = false;
    }
  }

  // Every waiting message up to the batch size, or the end of the stream on its own.
  private nextBatch(): Uint8Array | typeof END {
    const first = this.toBridge[0];
    if (first === END) {
      this.toBridge.shift();
      return END;
    }
    let count = 1;
    let size = first.length;
    for (; count < this.toBridge.length; count++) {
      const next = this.toBridge[count];
      if (next === END || size + next.length > WRITE_BATCH_BYTES) break;
      size += next.length;
    }
    const taken = this.toBridge.splice(0, count) as Uint8Array[];
    if (count === 1) return taken[0];
    const batch = new Uint8Array(size);
    let at = 0;
    for (const part of taken) {
      batch.set(part, at);
      at += part.length;
    }
    return batch;
  }

  private async write(bytes: Uint8Array | typeof END): Promise<void> {
    if (bytes === END) {
      // A session whose connection already went has nothing to end.
      await this.deps.call("lan_bridge_end_stream", { sessionId: this.sessionId }).catch((error) => this.deps.log(`[LanTunnel:${this.sessionId}] end of stream not passed on:`, error));
      return;
    }
    const dataB64 = bytesToBase64(bytes);
    for (let i = 0; i < WRITE_TRIES; i++) {
      if (this.stopped) return;
      try {
        await this.deps.call("lan_bridge_write", { sessionId: this.sessionId, dataB64 });
        return;
      } catch (error) {
        if (i === WRITE_TRIES - 1) {
          this.deps.log(`[LanTunnel:${this.sessionId}] a chunk failed ${WRITE_TRIES} writes:`, error);
          return this.break("the bridge refused a chunk");
        }
        await this.sleep(25 + 10 * i);
      }
    }
  }
}
