// The links of the selected room, one per expected peer: created while the socket is connected,
// retried on failure or when connecting takes too long (relayed once TURN is on offer), backed
// off, given up after 12 failures; and the room's aggregate link.
import type { Room } from "../room-records";
import type { SocketStatus } from "../socket";
import { PeerLink, type LinkDeps, type LinkState } from "./peer-link";
import type { RoomPeerConnection } from "./peer-connection";

export const CONNECT_TIMEOUT_MS = 12_000;
export const RELAY_CONNECT_TIMEOUT_MS = 20_000;
export const BACKOFF_STEP_MS = 1_500;
export const BACKOFF_MAX_MS = 12_000;
export const MAX_FAILURES = 12;

export interface LinkManagerCallbacks {
  // A peer's channel sent "tunnel:open".
  tunnelOpen(peerUserId: string): void;
  // Every link went: another room, none, or reconnect-all.
  reset(): void;
  // One peer is no longer expected: its link went.
  peerGone(peerUserId: string): void;
  // A peer's channel opened (again).
  channelOpen(peerUserId: string, connection: RoomPeerConnection): void;
}

export interface LinkManagerDeps extends LinkDeps {
  socketStatus(): SocketStatus;
}

interface Peer {
  link: PeerLink | null;
  state: LinkState | null;
  channelOpen: boolean;
  failures: number;
  relay: boolean;
  reported: boolean;
  connectTimer: number | null;
  backoffTimer: number | null;
  // The back-off ran out: the next pass may make a new link.
  retryDue: boolean;
}

export interface LinkView {
  aggregate: LinkState;
  states: Record<string, LinkState>;
  expected: string[];
  connected: string[];
  offline: string[];
}

const IDLE = (peerUserId = ""): LinkState => ({ status: "idle", connectionType: null, peerUserId, channelOpen: false });

// Whom the own user must reach: the owner every online member; a member the owner when listed
// online or not listed.
export function expectedPeers(room: Room | null, myId: string): { expected: string[]; offline: string[] } {
  if (!room || !myId) return { expected: [], offline: [] };
  const members = room.members ?? [];
  if (room.owner_user_id === myId) {
    const others = members.filter((m) => m.user_id !== myId);
    return {
      expected: others.filter((m) => m.online !== false).map((m) => m.user_id).sort(),
      offline: others.filter((m) => m.online === false).map((m) => m.user_id),
    };
  }
  const owner = members.find((m) => m.user_id === room.owner_user_id);
  if (owner?.online === false) return { expected: [], offline: [owner.user_id] };
  return { expected: [room.owner_user_id], offline: [] };
}

export function aggregateOf(expected: readonly string[], states: Record<string, LinkState>): LinkState {
  if (expected.length === 0) return IDLE();
  const known = expected.map((id) => states[id]).filter((s): s is LinkState => s !== undefined);
  if (known.length === 0) return { ...IDLE(expected[0]), status: "preparing" };
  const open = known.filter((s) => s.status === "connected" && s.channelOpen);
  if (open.length) {
    const best = open.find((s) => s.connectionType === "direct") ?? open[0];
    return { status: "connected", connectionType: best.connectionType, peerUserId: best.peerUserId, channelOpen: true };
  }
  const moving = known.find((s) => s.status === "connecting" || s.status === "preparing");
  if (moving) return { status: "connecting", connectionType: null, peerUserId: moving.peerUserId, channelOpen: false };
  if (known.every((s) => s.status === "failed" || s.status === "closed")) return { status: "failed", connectionType: null, peerUserId: known[0].peerUserId, channelOpen: false };
  return { ...known[0], status: known[0].status === "connected" ? "connecting" : known[0].status, channelOpen: false };
}

export class LinkManager {
  private room: Room | null = null;
  private myId = "";
  private peers = new Map<string, Peer>();
  private expected: string[] = [];
  private offline: string[] = [];
  private listeners = new Set<() => void>();
  private view: LinkView = { aggregate: IDLE(), states: {}, expected: [], connected: [], offline: [] };
  private disposed = false;

  constructor(
    private readonly deps: LinkManagerDeps,
    private readonly callbacks: LinkManagerCallbacks,
  ) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  get(): LinkView {
    return this.view;
  }

  // The selected room (or none) and the own id; another room starts from nothing.
  update(room: Room | null, myId: string): void {
    if (this.disposed) return;
    const changed = (room?.id ?? null) !== (this.room?.id ?? null) || myId !== this.myId;
    this.room = room;
    this.myId = myId;
    if (changed && this.peers.size) {
      this.dropAll();
      this.callbacks.reset();
    }
    ({ expected: this.expected, offline: this.offline } = expectedPeers(room, myId));
    this.pass();
  }

  // The socket's status changed.
  socketChanged(): void {
    if (!this.disposed) this.pass();
  }

  connection(peerUserId: string): RoomPeerConnection | null {
    return this.peers.get(peerUserId)?.link?.connection ?? null;
  }

  // The aggregate's peer, else the first open one, else the first expected one.
  aggregateConnection(): RoomPeerConnection | null {
    const { aggregate, connected } = this.view;
    return this.connection(aggregate.peerUserId) ?? (connected[0] ? this.connection(connected[0]) : null) ?? (this.expected[0] ? this.connection(this.expected[0]) : null);
  }

  connections(): Map<string, RoomPeerConnection> {
    const out = new Map<string, RoomPeerConnection>();
    for (const [id, p] of this.peers) if (p.link) out.set(id, p.link.connection);
    return out;
  }

  reconnectAll(): void {
    this.deps.ice.clear();
    this.dropAll();
    this.callbacks.reset();
    this.pass();
  }

  dispose(): void {
    this.dropAll();
    this.disposed = true;
    this.publish();
  }

  private dropAll(): void {
    for (const p of this.peers.values()) this.clearPeer(p);
    this.peers.clear();
  }

  private clearPeer(p: Peer): void {
    p.link?.dispose();
    p.link = null;
    this.clearTimer(p, "connectTimer");
    this.clearTimer(p, "backoffTimer");
  }

  private clearTimer(p: Peer, which: "connectTimer" | "backoffTimer"): void {
    if (p[which] !== null) this.deps.clock.clearTimeout(p[which]!);
    p[which] = null;
  }

  private peer(id: string): Peer {
    let p = this.peers.get(id);
    if (!p) {
      p = { link: null, state: null, channelOpen: false, failures: 0, relay: false, reported: false, connectTimer: null, backoffTimer: null, retryDue: false };
      this.peers.set(id, p);
    }
    return p;
  }

  private pass(): void {
    if (this.disposed) return;
    for (const [id, p] of [...this.peers]) {
      if (this.expected.includes(id)) continue;
      this.clearPeer(p);
      this.peers.delete(id);
      this.callbacks.peerGone(id);
    }
    const room = this.room;
    if (room && this.myId && this.deps.socketStatus() === "connected") {
      for (const id of this.expected) {
        const p = this.peer(id);
        const waiting = p.state !== null && (p.state.status === "failed" || p.state.status === "closed") && !p.retryDue;
        if (p.link || p.channelOpen || waiting || p.failures >= MAX_FAILURES) continue;
        p.retryDue = false;
        this.createLink(room, id, p);
      }
    }
    this.arm();
    this.publish();
  }

  private createLink(room: Room, id: string, p: Peer): void {
    const link: PeerLink = new PeerLink(
      {
        roomId: room.id,
        userId: this.myId,
        peerUserId: id,
        isHost: room.owner_user_id === this.myId,
        policy: p.relay ? "relay" : "all",
        state: (state) => p.link === link && this.stateOf(id, p, state),
        tunnelOpen: () => p.link === link && this.callbacks.tunnelOpen(id),
        restart: () => p.link === link && this.retry(id, p),
      },
      this.deps,
    );
    p.link = link;
    void link.start();
  }

  private stateOf(id: string, p: Peer, state: LinkState): void {
    const wasOpen = p.channelOpen;
    p.state = state;
    p.channelOpen = state.channelOpen;
    if (state.channelOpen) {
      p.failures = 0;
      p.relay = false;
      p.reported = false;
      this.clearTimer(p, "connectTimer");
      this.clearTimer(p, "backoffTimer");
      if (!wasOpen && p.link) this.callbacks.channelOpen(id, p.link.connection);
    } else if (state.status === "failed" || state.status === "closed") {
      queueMicrotask(() => {
        if (this.peers.get(id) === p && p.link && !p.channelOpen && (p.state?.status === "failed" || p.state?.status === "closed")) this.retry(id, p);
      });
    }
    this.arm();
    this.publish();
  }

  private retry(id: string, p: Peer): void {
    if (this.deps.ice.lastTurnReady() && !p.relay) {
      p.relay = true;
      this.deps.log(`[P2P] ${id}: relay mode`);
    }
    this.deps.ice.clear();
    if (!p.channelOpen) {
      p.link?.dispose();
      p.link = null;
      p.state = { ...(p.state ?? IDLE(id)), status: "failed", channelOpen: false };
      p.failures++;
    }
    this.clearTimer(p, "connectTimer");
    this.arm();
    this.publish();
  }

  // The connect time-outs and the back-off timers, as the peers' states ask.
  private arm(): void {
    const connected = this.deps.socketStatus() === "connected";
    for (const id of this.expected) {
      const p = this.peers.get(id);
      if (!p) continue;
      const status = p.state?.status;
      const trying = connected && !p.channelOpen && p.link !== null && (status === "preparing" || status === "connecting");
      if (!trying) this.clearTimer(p, "connectTimer");
      else if (p.connectTimer === null) {
        p.connectTimer = this.deps.clock.setTimeout(
          () => {
            p.connectTimer = null;
            this.retry(id, p);
          },
          p.relay ? RELAY_CONNECT_TIMEOUT_MS : CONNECT_TIMEOUT_MS,
        );
      }
      const failed = connected && p.link === null && !p.channelOpen && (status === "failed" || status === "closed");
      if (!failed) continue;
      if (p.failures >= MAX_FAILURES) {
        if (!p.reported && this.room) {
          p.reported = true;
          this.deps.socket.send({ type: "connection_failed", payload: { room_id: this.room.id, reason: this.deps.ice.lastTurnReady() ? "peer_unreachable" : "turn_unreachable" } });
        }
        continue;
      }
      if (p.backoffTimer === null && !p.retryDue) {
        p.backoffTimer = this.deps.clock.setTimeout(
          () => {
            p.backoffTimer = null;
            p.retryDue = true;
            this.pass();
          },
          Math.min(BACKOFF_STEP_MS * (p.failures + 1), BACKOFF_MAX_MS),
        );
      }
    }
  }

  private publish(): void {
    const states: Record<string, LinkState> = {};
    for (const [id, p] of this.peers) if (p.state) states[id] = p.state;
    const expected = this.disposed ? [] : this.expected;
    this.view = {
      aggregate: aggregateOf(expected, states),
      states,
      expected: [...expected],
      connected: expected.filter((id) => states[id]?.status === "connected" && states[id]?.channelOpen),
      offline: this.disposed ? [] : [...this.offline],
    };
    for (const listener of [...this.listeners]) listener();
  }
}
