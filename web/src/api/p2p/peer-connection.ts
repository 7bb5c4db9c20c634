// One peer connection of a room link over the standard RTCPeerConnection interface (the
// webview's own, or the window's native one installed in its place): the ICE set-up, the
// signalling order, the "qrnl" data channel with its control texts and its binary messages.
import { NativeDataChannel } from "../../bridge/peer/channel";
import type { IceConfigSource } from "./ice-config";

export type LinkStatus = "idle" | "preparing" | "connecting" | "connected" | "failed" | "closed";
export type ConnectionType = "direct" | "relay";

export interface SignalCandidate {
  candidate: string;
  sdp_mid: string | null;
  sdp_m_line_index: number | null;
}

export const CHANNEL_LABEL = "qrnl";
export const LOW_WATER_BYTES = 262_144;
export const MAX_BUFFERED_BYTES = 2_097_152;
export const TUNNEL_READY_WAIT_MS = 20_000;
export const TUNNEL_CLOSE = "tunnel:close";

// What the link layer uses of RTCPeerConnection and RTCDataChannel.
export type PeerFactory = (configuration: RTCConfiguration & { iceCandidatePoolSize?: number }) => RTCPeerConnection;

export interface PeerCallbacks {
  candidate(candidate: SignalCandidate): void;
  offer(sdp: string): void;
  answer(sdp: string): void;
  status(status: LinkStatus): void;
  connectionType(type: ConnectionType): void;
  channelOpen(): void;
  tunnelOpen(): void;
  tunnelReady(): void;
}

export interface PeerOptions {
  roomId: string;
  userId: string;
  peerUserId: string;
  isHost: boolean;
  policy: "all" | "relay";
  ice: IceConfigSource;
  create: PeerFactory;
  timers: { setTimeout(run: () => void, ms: number): number; clearTimeout(id: number): void };
  log(message: string, detail?: unknown): void;
  callbacks: PeerCallbacks;
}

// The pair the transport selected, else the first that succeeded; a relay candidate on our side
// means a relayed link, anything else (errors too) a direct one.
export async function connectionTypeOf(pc: Pick<RTCPeerConnection, "getStats">): Promise<ConnectionType> {
  try {
    const report = await pc.getStats();
    const entries: Record<string, unknown>[] = [];
    report.forEach((entry) => entries.push(entry as Record<string, unknown>));
    const byId = new Map(entries.map((e) => [e.id as string, e]));
    const selectedId = entries.find((e) => e.type === "transport" && typeof e.selectedCandidatePairId === "string")?.selectedCandidatePairId as string | undefined;
    const pair = (selectedId ? byId.get(selectedId) : undefined) ?? entries.find((e) => e.type === "candidate-pair" && e.state === "succeeded");
    const local = pair ? byId.get(pair.localCandidateId as string) : undefined;
    return local?.candidateType === "relay" ? "relay" : "direct";
  } catch {
    return "direct";
  }
}

export class RoomPeerConnection {
  private pc: RTCPeerConnection | null = null;
  private channel: RTCDataChannel | null = null;
  private closed = false;
  private pendingOffer: string | null = null;
  private pendingCandidates: SignalCandidate[] = [];
  private ready = false;
  private waiters: { resolve(): void; reject(error: Error): void; timer: number }[] = [];
  private readonly binaryHandlers = new Set<(bytes: Uint8Array) => void>();
  private readonly closeHandlers = new Set<() => void>();
  private readonly streamEndHandlers = new Set<() => void>();

  constructor(private readonly o: PeerOptions) {}

  async start(): Promise<void> {
    const { callbacks: cb } = this.o;
    cb.status("preparing");
    const config = await this.o.ice.fetch();
    if (this.closed) return;
    let policy: RTCIceTransportPolicy = "all";
    if (this.o.policy === "relay") {
      if (config.turnReady) policy = "relay";
      else this.o.log(`[P2P] relay asked for ${this.o.peerUserId} without TURN: all candidates`);
    }
    const pc = this.o.create({ iceServers: config.servers, iceTransportPolicy: policy, iceCandidatePoolSize: config.turnReady ? 2 : 0 });
    this.pc = pc;
    pc.onicecandidate = (event) => {
      const c = event.candidate;
      if (!c || !c.candidate) {
        this.o.log(`[P2P] ICE gathering complete for ${this.o.peerUserId}`);
        return;
      }
      cb.candidate({ candidate: c.candidate, sdp_mid: c.sdpMid ?? null, sdp_m_line_index: c.sdpMLineIndex ?? null });
    };
    pc.onconnectionstatechange = () => {
      if (this.closed) return;
      const state = pc.connectionState;
      if (state === "connected") {
        cb.status("connected");
        void connectionTypeOf(pc).then((type) => !this.closed && cb.connectionType(type));
      } else if (state === "failed") cb.status("failed");
      else if (state === "connecting" || state === "disconnected") cb.status("connecting");
      else if (state === "closed") cb.status("closed");
    };
    if (this.o.isHost) {
      this.attach(pc.createDataChannel(CHANNEL_LABEL, { ordered: true }));
      cb.status("preparing");
    } else {
      pc.ondatachannel = (event) => this.attach(event.channel);
    }
    if (this.pendingOffer !== null) {
      const sdp = this.pendingOffer;
      this.pendingOffer = null;
      await this.handleOffer(sdp);
    }
  }

  private attach(channel: RTCDataChannel): void {
    if (this.closed) return;
    this.channel = channel;
    channel.binaryType = "arraybuffer";
    channel.bufferedAmountLowThreshold = LOW_WATER_BYTES;
    channel.onopen = () => {
      if (this.closed) return;
      try {
        channel.send(`ping:${this.o.userId}`);
      } catch {
        // The close that follows tells.
      }
      this.o.callbacks.channelOpen();
    };
    channel.onclose = () => {
      for (const handler of [...this.closeHandlers]) handler();
      // A channel that ends leaves nothing to carry the tunnel: the link reports it closed.
      if (!this.closed) this.o.callbacks.status("closed");
    };
    channel.onmessage = (event: MessageEvent) => {
      if (this.closed) return;
      const data: unknown = event.data;
      if (typeof data === "string") {
        if (data === "tunnel:open") this.o.callbacks.tunnelOpen();
        else if (data === TUNNEL_CLOSE) for (const handler of [...this.streamEndHandlers]) handler();
        else if (data === "tunnel:ready") {
          this.ready = true;
          for (const w of this.waiters.splice(0)) {
            this.o.timers.clearTimeout(w.timer);
            w.resolve();
          }
          this.o.callbacks.tunnelReady();
        }
        return;
      }
      const bytes = data instanceof ArrayBuffer ? new Uint8Array(data) : ArrayBuffer.isView(data) ? new Uint8Array(data.buffer, data.byteOffset, data.byteLength) : null;
      if (bytes) for (const handler of [...this.binaryHandlers]) handler(bytes);
    };
  }

  async createAndSendOffer(): Promise<void> {
    const pc = this.pc;
    if (!pc || !this.o.isHost) return;
    const offer = await pc.createOffer();
    await pc.setLocalDescription(offer);
    this.o.callbacks.offer(offer.sdp ?? pc.localDescription?.sdp ?? "");
    this.o.callbacks.status("connecting");
  }

  async renegotiate(): Promise<"noop" | "resent" | "restart"> {
    const pc = this.pc;
    if (!this.o.isHost || !pc || this.closed || this.isChannelOpen()) return "noop";
    if (!pc.remoteDescription) {
      try {
        await this.createAndSendOffer();
        return "resent";
      } catch {
        return "restart";
      }
    }
    return ["failed", "disconnected", "closed"].includes(pc.connectionState) ? "restart" : "noop";
  }

  async handleOffer(sdp: string): Promise<void> {
    if (this.o.isHost || this.closed) return;
    const pc = this.pc;
    if (!pc) {
      this.pendingOffer = sdp;
      return;
    }
    if (this.isChannelOpen()) return;
    try {
      await pc.setRemoteDescription({ type: "offer", sdp });
      await this.addPendingCandidates();
      const answer = await pc.createAnswer();
      await pc.setLocalDescription(answer);
      this.o.callbacks.answer(answer.sdp ?? pc.localDescription?.sdp ?? "");
      this.o.callbacks.status("connecting");
    } catch (error) {
      this.o.log(`[P2P] offer of ${this.o.peerUserId} failed:`, error);
      if (!this.closed) this.o.callbacks.status("failed");
    }
  }

  async handleAnswer(sdp: string): Promise<void> {
    const pc = this.pc;
    if (!this.o.isHost || !pc || this.closed || this.isChannelOpen() || pc.signalingState !== "have-local-offer") return;
    try {
      await pc.setRemoteDescription({ type: "answer", sdp });
      await this.addPendingCandidates();
    } catch (error) {
      this.o.log(`[P2P] answer of ${this.o.peerUserId} failed:`, error);
      if (!this.closed) this.o.callbacks.status("failed");
    }
  }

  async handleCandidate(candidate: SignalCandidate): Promise<void> {
    const pc = this.pc;
    if (this.closed) return;
    if (!pc || !pc.remoteDescription) {
      this.pendingCandidates.push(candidate);
      return;
    }
    await this.addCandidate(pc, candidate);
  }

  private async addPendingCandidates(): Promise<void> {
    const pc = this.pc;
    if (!pc) return;
    for (const c of this.pendingCandidates.splice(0)) await this.addCandidate(pc, c);
  }

  private async addCandidate(pc: RTCPeerConnection, c: SignalCandidate): Promise<void> {
    try {
      await pc.addIceCandidate({ candidate: c.candidate, sdpMid: c.sdp_mid, sdpMLineIndex: c.sdp_m_line_index });
    } catch {
      // A candidate the connection cannot use is skipped.
    }
  }

  isChannelOpen(): boolean {
    return !this.closed && this.channel?.readyState === "open";
  }

  canSendBinary(): boolean {
    return this.isChannelOpen() && this.channel!.bufferedAmount < MAX_BUFFERED_BYTES;
  }

  sendBinary(bytes: Uint8Array): boolean {
    if (!this.canSendBinary()) return false;
    try {
      this.channel!.send(bytes as Uint8Array<ArrayBuffer>);
      return true;
    } catch {
      return false;
    }
  }

  bufferedAmount(): number {
    return this.channel?.bufferedAmount ?? 0;
  }

  // Hands the channel's binary traffic with the native bridge session to the native side when
  // the channel is one of the window's own; false leaves it to the caller (a browser's channel).
  async pipeToBridge(sessionId: string): Promise<boolean> {
    const channel = this.channel;
    if (!(channel instanceof NativeDataChannel) || !this.isChannelOpen()) return false;
    await channel.pipeToBridge(sessionId);
    return true;
  }

  unpipeBridge(): void {
    const channel = this.channel;
    if (channel instanceof NativeDataChannel) channel.unpipeBridge().catch(() => {});
  }

  onBinary(handler: (bytes: Uint8Array) => void): () => void {
    this.binaryHandlers.add(handler);
    return () => void this.binaryHandlers.delete(handler);
  }

  // Runs when the peer says its game's connection ended ("tunnel:close"), in the order of the
  // binary messages around it.
  onStreamEnd(handler: () => void): () => void {
    this.streamEndHandlers.add(handler);
    return () => void this.streamEndHandlers.delete(handler);
  }

  // Runs when the channel ends (the link's own close included).
  onChannelClose(handler: () => void): () => void {
    this.closeHandlers.add(handler);
    return () => void this.closeHandlers.delete(handler);
  }

  private sendText(text: string): boolean {
    if (!this.isChannelOpen()) return false;
    try {
      this.channel!.send(text);
      return true;
    } catch {
      return false;
    }
  }

  signalTunnelOpen(): boolean {
    this.ready = false;
    return this.sendText("tunnel:open");
  }

  signalTunnelReady(): boolean {
    return this.sendText("tunnel:ready");
  }

  // This side's game connection ended; the peer ends its own. A peer that does not know the
  // text ignores it, as it does every text it does not know.
  signalStreamEnd(): boolean {
    return this.sendText(TUNNEL_CLOSE);
  }

  waitTunnelReady(ms = TUNNEL_READY_WAIT_MS): Promise<void> {
    if (this.ready) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const waiter = {
        resolve,
        reject,
        timer: this.o.timers.setTimeout(() => {
          this.waiters = this.waiters.filter((w) => w !== waiter);
          reject(new Error("tunnel:ready timeout"));
        }, ms),
      };
      this.waiters.push(waiter);
    });
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.binaryHandlers.clear();
    this.streamEndHandlers.clear();
    for (const w of this.waiters.splice(0)) {
      this.o.timers.clearTimeout(w.timer);
      w.reject(new Error("closed"));
    }
    const handlers = [...this.closeHandlers];
    this.closeHandlers.clear();
    for (const handler of handlers) handler();
    try {
      this.channel?.close();
    } catch {
      // Already closed.
    }
    try {
      this.pc?.close();
    } catch {
      // Already closed.
    }
    this.o.callbacks.status("closed");
  }
}
