// The link to one expected peer of a room: its peer connection, the "peer_ready" rhythm until
// the channel opens, the signalling messages of this room and peer, and its state reports.
import type { WireMessage } from "../messages";
import type { OutgoingMessage } from "../socket";
import type { IceConfigSource } from "./ice-config";
import { RoomPeerConnection, type ConnectionType, type LinkStatus, type PeerFactory, type SignalCandidate } from "./peer-connection";

export const PEER_READY_EVERY_MS = 2_500;
export const RENEGOTIATE_GAP_MS = 1_200;

export interface LinkState {
  status: LinkStatus;
  connectionType: ConnectionType | null;
  peerUserId: string;
  channelOpen: boolean;
}

export interface SignalSocket {
  send(message: OutgoingMessage): boolean;
  sendNow(message: OutgoingMessage): boolean;
  withdraw(messages: ReadonlySet<OutgoingMessage>): void;
}

export interface LinkDeps {
  socket: SignalSocket;
  listen(handler: (message: WireMessage) => void): () => void;
  clock: { now(): number; setTimeout(run: () => void, ms: number): number; clearTimeout(id: number): void };
  log(message: string, detail?: unknown): void;
  ice: IceConfigSource;
  create: PeerFactory;
}

export interface LinkOptions {
  roomId: string;
  userId: string;
  peerUserId: string;
  isHost: boolean;
  policy: "all" | "relay";
  state(state: LinkState): void;
  tunnelOpen(): void;
  // A renegotiation found the connection beyond repair.
  restart(): void;
}

const SIGNAL_TYPES = ["offer", "answer", "ice_candidate"];

export class PeerLink {
  readonly connection: RoomPeerConnection;
  private current: LinkState;
  private timer: number | null = null;
  private unlisten: (() => void) | null = null;
  private lastRenegotiation = Number.NEGATIVE_INFINITY;
  private disposed = false;
  // Messages of this link that wait in the socket's queue, taken back when it goes.
  private readonly queued = new Set<OutgoingMessage>();

  constructor(
    private readonly o: LinkOptions,
    private readonly deps: LinkDeps,
  ) {
    this.current = { status: "idle", connectionType: null, peerUserId: o.peerUserId, channelOpen: false };
    this.connection = new RoomPeerConnection({
      roomId: o.roomId,
      userId: o.userId,
      peerUserId: o.peerUserId,
      isHost: o.isHost,
      policy: o.policy,
      ice: deps.ice,
      create: deps.create,
      timers: deps.clock,
      log: deps.log,
      callbacks: {
        candidate: (candidate: SignalCandidate) => this.signal("ice_candidate", { candidate }),
        offer: (sdp) => this.signal("offer", { sdp }),
        answer: (sdp) => this.signal("answer", { sdp }),
        status: (status) => this.report({ status }),
        connectionType: (connectionType) => {
          this.report({ connectionType });
          this.deps.socket.send({ type: "connection_established", payload: { room_id: o.roomId, connection_type: connectionType } });
        },
        channelOpen: () => {
          this.stopTimer();
          this.report({ channelOpen: true });
        },
        tunnelOpen: () => o.tunnelOpen(),
        tunnelReady: () => {},
      },
    });
  }

  state(): LinkState {
    return this.current;
  }

  async start(): Promise<void> {
    this.unlisten = this.deps.listen((message) => this.received(message));
    try {
      await this.connection.start();
    } catch (error) {
      this.deps.log(`[P2P] link to ${this.o.peerUserId} did not start:`, error);
      if (!this.disposed) this.report({ status: "failed" });
    }
    if (this.disposed) return;
    this.peerReady();
    const repeat = () => {
      this.timer = this.deps.clock.setTimeout(() => {
        if (this.disposed || this.current.channelOpen) return;
        this.peerReady();
        repeat();
      }, PEER_READY_EVERY_MS);
    };
    if (!this.current.channelOpen) repeat();
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.stopTimer();
    this.unlisten?.();
    this.unlisten = null;
    this.connection.close();
    this.deps.socket.withdraw(this.queued);
    this.queued.clear();
  }

  private stopTimer(): void {
    if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  private signal(type: string, fields: Record<string, unknown>): void {
    if (this.disposed) return;
    const message = { type, payload: { to_user_id: this.o.peerUserId, room_id: this.o.roomId, ...fields } };
    if (!this.deps.socket.send(message)) this.queued.add(message);
  }

  private peerReady(): void {
    this.deps.socket.sendNow({ type: "peer_ready", payload: { room_id: this.o.roomId, user_id: this.o.userId } });
  }

  // Reports merge over the state before; an open channel that reports nothing else is connected.
  private report(patch: Partial<LinkState>): void {
    if (this.disposed) return;
    const next = { ...this.current, ...patch, peerUserId: this.o.peerUserId };
    if (patch.status === "closed" || patch.status === "failed") next.channelOpen = patch.channelOpen ?? this.connection.isChannelOpen();
    if (next.channelOpen && next.status === "idle") next.status = "connected";
    this.current = next;
    this.o.state(next);
  }

  private renegotiate(): void {
    if (!this.o.isHost) return;
    const now = this.deps.clock.now();
    if (now - this.lastRenegotiation < RENEGOTIATE_GAP_MS) return;
    this.lastRenegotiation = now;
    void this.connection.renegotiate().then((result) => {
      if (result === "restart" && !this.disposed) this.o.restart();
    });
  }

  private received(message: WireMessage): void {
    if (this.disposed || !message) return;
    const p = message.payload ?? {};
    if (p.room_id !== this.o.roomId) return;
    const peer = this.o.peerUserId;
    if (SIGNAL_TYPES.includes(message.type)) {
      if (p.from_user_id !== peer || p.to_user_id !== this.o.userId) return;
      if (message.type === "offer" && typeof p.sdp === "string") void this.connection.handleOffer(p.sdp);
      else if (message.type === "answer" && typeof p.sdp === "string") void this.connection.handleAnswer(p.sdp);
      else if (message.type === "ice_candidate") {
        const c = p.candidate as Record<string, unknown> | undefined;
        if (c && typeof c.candidate === "string") {
          void this.connection.handleCandidate({
            candidate: c.candidate,
            sdp_mid: typeof c.sdp_mid === "string" ? c.sdp_mid : null,
            sdp_m_line_index: typeof c.sdp_m_line_index === "number" ? c.sdp_m_line_index : null,
          });
        }
      }
      return;
    }
    const from = typeof p.user_id === "string" ? p.user_id : null;
    if (message.type === "peer_ready") {
      if ((from !== null && from !== peer) || this.current.channelOpen) return;
      if (this.o.isHost) this.renegotiate();
      else this.peerReady();
    } else if (message.type === "peer_join" || message.type === "room_member_joined") {
      if (from !== peer || this.current.channelOpen) return;
      this.peerReady();
      this.renegotiate();
    } else if (message.type === "peer_leave" || message.type === "room_member_left") {
      if (from !== peer) return;
      this.report({ status: "closed", channelOpen: false });
    }
  }
}
