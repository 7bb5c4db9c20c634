// The LAN tunnel of the selected room: the host shares the port its game opened to LAN, a guest
// joins through a local bridge port; the "tunnel:open" / "tunnel:ready" handshake between them,
// and one pump per peer between its channel and its bridge session.
import type { LaunchContext } from "../../api/activity";
import { BridgePump, bridgeSessionId, type BridgeStatusPayload, type PumpDeps, type PumpStats } from "../../api/p2p/bridge-pump";
import type { LinkManager } from "../../api/p2p/link-manager";
import type { RoomPeerConnection } from "../../api/p2p/peer-connection";
import type { Room } from "../../api/room-records";
import { errorText } from "../../bridge/core";
import type { ServerLaunchOptions } from "../play/launch";
import type { NotificationKind } from "../notifications";
import { Store } from "../store";

export const DEFAULT_LAN_PORT = "25565";

export interface TunnelState {
  portText: string;
  sharedPort: number | null;
  sharing: boolean;
  guestPort: number | null;
  // The last state of each peer's bridge session, the latest last.
  peers: Record<string, string>;
  // What the room view shows for them all (tunnelSummary).
  bridgeStatus: string;
}

export interface TunnelHooks {
  room(): Room | null;
  myId(): string;
  accountKind(): string;
  gameRunning(): boolean;
  sessionStart(): string | null;
  copy(text: string): Promise<boolean>;
  launchToServer(address: string, options: ServerLaunchOptions): Promise<void>;
  setLaunchContext(context: LaunchContext): void;
  notify(kind: NotificationKind, key: string, values?: Record<string, unknown>): void;
  notifyText(kind: NotificationKind, message: string): void;
  t(key: string, values?: Record<string, unknown>): string;
}

export const TUNNEL_IDLE: TunnelState = { portText: DEFAULT_LAN_PORT, sharedPort: null, sharing: false, guestPort: null, peers: {}, bridgeStatus: "idle" };

// A session on its way to a running tunnel.
const UNDER_WAY = new Set(["connecting", "reconnecting", "retrying", "listening"]);

// One line for every peer's tunnel: connected while any is; else one under way (the latest);
// else the latest peer's state (a broken or closed one); idle when no peer's session is left.
export function tunnelSummary(peers: Record<string, string>): string {
  const states = Object.values(peers);
  if (states.length === 0) return "idle";
  if (states.includes("connected")) return "connected";
  return [...states].reverse().find((state) => UNDER_WAY.has(state)) ?? states[states.length - 1];
}

export function parseLanPort(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const port = Number(trimmed);
  return port >= 1 && port <= 65535 ? port : null;
}

export class Tunnel {
  readonly state = new Store<TunnelState>({ ...TUNNEL_IDLE });
  private pumps = new Map<string, BridgePump>();
  private attaching = new Map<string, Promise<BridgePump>>();
  private waiting = new Set<string>();
  // Sessions the native side may hold (a stop is due when they go).
  private sessions = new Set<string>();
  // Peers whose bridge session reported a status since its start was asked for.
  private reported = new Set<string>();

  constructor(
    private readonly links: LinkManager,
    private readonly deps: PumpDeps,
    private readonly hooks: TunnelHooks,
  ) {}

  setPortText = (portText: string) => this.state.update({ portText });

  private isHost(): boolean {
    const room = this.hooks.room();
    return room !== null && room.owner_user_id === this.hooks.myId();
  }

  // A second attach for the same session does nothing; it needs the peer's channel open.
  private async attach(peer: string): Promise<BridgePump> {
    const sessionId = bridgeSessionId(peer);
    const running = this.pumps.get(sessionId) ?? this.attaching.get(sessionId);
    if (running) return running;
    const connection = this.links.connection(peer);
    if (!connection?.isChannelOpen()) throw new Error("P2P DataChannel is not open yet");
    const attaching = BridgePump.attach(sessionId, connection, this.deps, {
      status: (payload) => this.status(peer, payload),
      broken: () => this.broken(peer),
    });
    this.attaching.set(sessionId, attaching);
    try {
      const pump = await attaching;
      this.pumps.set(sessionId, pump);
      this.sessions.add(sessionId);
      return pump;
    } finally {
      this.attaching.delete(sessionId);
    }
  }

  private setPeer(peer: string, state: string | null): void {
    const peers = { ...this.state.get().peers };
    delete peers[peer];
    if (state !== null) peers[peer] = state;
    this.state.update({ peers, bridgeStatus: tunnelSummary(peers) });
  }

  private status(peer: string, payload: BridgeStatusPayload): void {
    this.reported.add(peer);
    this.setPeer(peer, payload.state);
    if (this.isHost()) {
      if (payload.state === "connected") this.links.connection(peer)?.signalTunnelReady();
      return;
    }
    const port = payload.state === "listening" ? /:(\d+)$/.exec(payload.detail ?? "") : null;
    if (port) this.state.update({ guestPort: Number(port[1]) });
    if (payload.state === "connected") void this.guestConnected(peer);
  }

  // The guest's game reached the local port: ask the host to connect its end, then let bytes
  // through once it says ready (or after the wait, in case its answer got lost).
  private async guestConnected(peer: string): Promise<void> {
    const connection = this.links.connection(peer);
    const sessionId = bridgeSessionId(peer);
    // Behind the end of the game's previous connection, should that still wait for the channel:
    // the host must not take the new connection's open for the old one's.
    await this.pumps.get(sessionId)?.flushed();
    connection?.signalTunnelOpen();
    try {
      if (connection) await connection.waitTunnelReady();
    } catch (error) {
      this.deps.log(`[LanTunnel:${sessionId}] no tunnel:ready (${errorText(error)}); forwarding anyway`);
    }
    if (!this.pumps.has(sessionId)) return;
    await this.deps.call("lan_bridge_guest_allow_forward", { sessionId }).catch((error) => this.deps.log(`[LanTunnel:${sessionId}] allow forward failed:`, error));
  }

  private broken(peer: string): void {
    const sessionId = bridgeSessionId(peer);
    this.pumps.delete(sessionId);
    this.stopSession(sessionId);
    // The others' running tunnels still show as connected.
    this.setPeer(peer, "broken");
  }

  private stopSession(sessionId: string): void {
    if (!this.sessions.delete(sessionId)) return;
    void this.deps.call("lan_bridge_stop", { sessionId }).catch(() => {});
  }

  // A peer's channel sent "tunnel:open" (its game connected): its bridge starts once the port is
  // known, and starts anew for each of its game's connections, so that a new one never carries
  // on an ended one's stream.
  tunnelOpen(peer: string): void {
    if (!this.isHost()) return;
    if (this.state.get().sharedPort === null) this.waiting.add(peer);
    else void this.startHost(peer);
  }

  private async startHost(peer: string): Promise<void> {
    const lanPort = this.state.get().sharedPort;
    if (lanPort === null) return;
    this.waiting.delete(peer);
    try {
      await this.attach(peer);
      const sessionId = bridgeSessionId(peer);
      this.sessions.add(sessionId);
      this.reported.delete(peer);
      await this.deps.call("lan_bridge_start_host", { sessionId, lanPort });
      // The bridge's status events can come before the start's answer: "connecting" must not
      // cover a "connected" that already came.
      if (!this.reported.has(peer)) this.setPeer(peer, "connecting");
    } catch (error) {
      this.hooks.notifyText("error", errorText(error));
    }
  }

  channelOpened(peer: string, _connection: RoomPeerConnection): void {
    if (this.state.get().sharing) this.attach(peer).catch(() => {});
  }

  // One peer went: only its pump and session end.
  peerGone(peer: string): void {
    const sessionId = bridgeSessionId(peer);
    this.pumps.get(sessionId)?.detach();
    this.pumps.delete(sessionId);
    this.waiting.delete(peer);
    this.reported.delete(peer);
    this.stopSession(sessionId);
    this.setPeer(peer, null);
  }

  // Every link went (reconnect-all, another room, leaving): every tunnel ends.
  reset(): void {
    const active = this.sessions.size > 0 || this.pumps.size > 0 || this.state.get().sharing || this.state.get().guestPort !== null;
    for (const pump of this.pumps.values()) pump.detach();
    this.pumps.clear();
    this.attaching.clear();
    this.waiting.clear();
    this.reported.clear();
    this.sessions.clear();
    this.state.update({ sharedPort: null, sharing: false, guestPort: null, peers: {}, bridgeStatus: "idle" });
    if (active) void this.deps.call("lan_bridge_stop", { sessionId: null }).catch(() => {});
  }

  async shareWorld(): Promise<void> {
    const port = parseLanPort(this.state.get().portText);
    if (port === null) return this.hooks.notify("warning", "rooms.toast.lanPortInvalid");
    const connected = this.links.get().connected;
    if (connected.length === 0) return this.hooks.notify("warning", "rooms.needP2p");
    try {
      this.state.update({ sharedPort: port, sharing: true });
      await Promise.all(connected.map((peer) => this.attach(peer)));
      for (const peer of [...this.waiting]) await this.startHost(peer);
      this.hooks.notify("success", "rooms.toast.worldShared");
    } catch (error) {
      this.hooks.notifyText("error", errorText(error));
    }
  }

  async joinWorld(): Promise<void> {
    const { aggregate } = this.links.get();
    if (aggregate.status !== "connected" || !aggregate.channelOpen) return this.hooks.notify("warning", "rooms.needP2p");
    const room = this.hooks.room();
    const owner = room?.owner_user_id;
    try {
      if (!room || !owner) throw this.hooks.t("rooms.errors.hostNotFound");
      const kind = this.hooks.accountKind();
      if (kind !== "microsoft" && kind !== "ely") throw this.hooks.t("rooms.errors.offlineJoin");
      await this.attach(owner);
      const sessionId = bridgeSessionId(owner);
      this.sessions.add(sessionId);
      const port = await this.deps.call("lan_bridge_start_guest", { sessionId });
      this.state.update({ guestPort: port });
      if (!this.links.connection(owner)?.isChannelOpen()) throw this.hooks.t("rooms.errors.channelClosed");
      const address = `127.0.0.1:${port}`;
      const context: LaunchContext = { kind: "room_world", serverAddress: address, worldName: room.name?.trim() || null, startedAt: this.hooks.sessionStart() ?? new Date().toISOString() };
      if (this.hooks.gameRunning()) {
        const copied = await this.hooks.copy(address);
        this.hooks.setLaunchContext(context);
        this.hooks.notify("info", copied ? "rooms.joinWorldInGameCopied" : "rooms.joinWorldInGame", { address });
        return;
      }
      this.hooks.notify("info", "rooms.joinWorldLaunching", { address });
      await this.hooks.launchToServer(address, { requireOnlineAccount: true, presenceContext: context });
      this.hooks.notify("success", "rooms.joinWorldLaunched", { address });
    } catch (error) {
      this.hooks.notifyText("error", errorText(error));
    }
  }

  stats(): Record<string, PumpStats> {
    return Object.fromEntries([...this.pumps].map(([sessionId, pump]) => [sessionId, { ...pump.stats }]));
  }

  connectAddress(lanIp: string | null): string | null {
    const s = this.state.get();
    if (this.isHost() && s.sharing && s.sharedPort !== null) return `${lanIp ?? "127.0.0.1"}:${s.sharedPort}`;
    if (!this.isHost() && s.guestPort !== null) return `127.0.0.1:${s.guestPort}`;
    return null;
  }
}
