// The real-time channel: one WebSocket to the API server while signed in, with its heartbeat,
// reconnection, outgoing queue of signalling messages and status; every incoming message goes
// to the screens as a window event.
import type { Deps, SocketLike, Unlisten } from "../state/deps";
import { Store } from "../state/store";
import { onAuthChange } from "./auth-watch";
import { socketUrl } from "./base-url";
import type { ApiClient } from "./client";
import { normalizeIncoming, type WireMessage } from "./messages";

export type SocketStatus = "connecting" | "connected" | "disconnected";

export const WS_EVENT = "quarnelapp:ws-event";
export const WS_STATUS_EVENT = "quarnelapp:ws-status";
export const BEARER_PROTOCOL = "quarnelapp.bearer";
export const SOCKET_HEARTBEAT_MS = 25_000;
export const QUEUE_LIMIT = 64;
// Reconnects back off from 2.5 s, doubling up to 30 s with ±20 % jitter, and start over once a
// socket has stayed open for a minute.
export const RECONNECT_BASE_MS = 2_500;
export const RECONNECT_MAX_MS = 30_000;
export const RECONNECT_JITTER = 0.2;
export const STABLE_OPEN_MS = 60_000;
export const SIGNALLING_TYPES: readonly string[] = ["offer", "answer", "ice_candidate", "peer_ready", "connection_failed", "connection_established"];

export interface OutgoingMessage {
  type: string;
  payload: Record<string, unknown>;
}

const OPEN = 1;
const CONNECTING = 0;

export type SocketDeps = Pick<Deps, "openSocket" | "clock" | "page" | "random">;

export class RealtimeSocket {
  readonly status = new Store<SocketStatus>("disconnected");
  // True while signed in and the socket is down against the page's will (it closed, or would not
  // open) until one opens again: the screens say the live updates are away.
  readonly away = new Store<boolean>(false);
  private socket: SocketLike | null = null;
  private generation = 0;
  private pending = false;
  private manualStop = false;
  private reconnectTimer: number | null = null;
  private heartbeatTimer: number | null = null;
  private stableTimer: number | null = null;
  private queue: OutgoingMessage[] = [];
  // Set by the forced refresh after a socket closed before it opened; cleared when one opens.
  private refreshedSinceOpen = false;
  private backoffStep = 0;
  // Counts manual disconnects: work begun before one does nothing after it.
  private stops = 0;

  constructor(
    private readonly api: ApiClient,
    private readonly deps: SocketDeps,
  ) {}

  mount(): Unlisten {
    const off = onAuthChange(this.deps.page, () => this.evaluate());
    this.evaluate();
    return () => {
      off();
      this.disconnect();
    };
  }

  currentStatus = (): SocketStatus => this.status.get();

  // Sends at once when open; otherwise a signalling message waits in the queue, others are lost.
  send(message: OutgoingMessage): boolean {
    const socket = this.socket;
    if (socket && socket.readyState === OPEN) {
      try {
        socket.send(JSON.stringify(message));
        return true;
      } catch {
        // Queued below like a message sent while closed.
      }
    }
    if (SIGNALLING_TYPES.includes(message.type)) {
      this.queue.push(message);
      if (this.queue.length > QUEUE_LIMIT) this.queue.shift();
    }
    return false;
  }

  // Sends only while open; never queued (a message that repeats on its own would only push
  // others out of the queue).
  sendNow(message: OutgoingMessage): boolean {
    const socket = this.socket;
    if (!socket || socket.readyState !== OPEN) return false;
    try {
      socket.send(JSON.stringify(message));
      return true;
    } catch {
      return false;
    }
  }

  // Takes queued messages back (those of a link that was disposed), by identity.
  withdraw(messages: ReadonlySet<OutgoingMessage>): void {
    if (messages.size) this.queue = this.queue.filter((m) => !messages.has(m));
  }

  queued(): readonly OutgoingMessage[] {
    return this.queue;
  }

  private evaluate(): void {
    const tokens = this.api.tokens;
    if (!tokens.loaded()) return;
    if (tokens.access()) void this.connect();
    else this.disconnect();
  }

  async connect(): Promise<void> {
    if (this.socket && (this.socket.readyState === OPEN || this.socket.readyState === CONNECTING)) return;
    if (this.pending) return;
    const generation = ++this.generation;
    this.manualStop = false;
    this.pending = true;
    this.announce("connecting");
    try {
      const token = await this.api.ensureValidAccessToken();
      if (generation !== this.generation) return;
      if (!token) {
        // A refresh that failed in transport keeps the user: try again later.
        if (this.api.tokens.access()) this.retryLater();
        else this.disconnect();
        return;
      }
      if (this.socket && (this.socket.readyState === OPEN || this.socket.readyState === CONNECTING)) return;
      this.open(await this.api.base(), token);
    } catch {
      if (generation !== this.generation) return;
      if (this.api.tokens.access()) this.retryLater();
      else this.disconnect();
    } finally {
      if (generation === this.generation) this.pending = false;
    }
  }

  disconnect(): void {
    this.manualStop = true;
    this.stops++;
    this.generation++;
    this.pending = false;
    this.queue = [];
    this.refreshedSinceOpen = false;
    this.backoffStep = 0;
    this.away.set(false);
    this.stopTimers();
    this.clearReconnect();
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = socket.onmessage = socket.onerror = socket.onclose = null;
      try {
        socket.close();
      } catch {
        // Already closed.
      }
    }
    this.announce("disconnected");
  }

  private open(base: string, token: string): void {
    this.manualStop = false;
    this.stopTimers();
    this.clearReconnect();
    this.announce("connecting");
    const socket = this.deps.openSocket(socketUrl(base), [BEARER_PROTOCOL, token]);
    this.socket = socket;
    let opened = false;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      opened = true;
      this.refreshedSinceOpen = false;
      this.away.set(false);
      this.announce("connected");
      this.startHeartbeat(socket);
      this.stableTimer = this.deps.clock.setTimeout(() => {
        this.stableTimer = null;
        this.backoffStep = 0;
      }, STABLE_OPEN_MS);
      this.flush(socket);
    };
    socket.onmessage = (event) => this.receive(event.data);
    socket.onerror = () => {};
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.stopTimers();
      this.announce("disconnected");
      if (this.manualStop) return;
      if (!opened) void this.closedBeforeOpen();
      else if (this.api.tokens.access()) this.retryLater();
    };
  }

  private receive(data: unknown): void {
    if (typeof data !== "string") return;
    let parsed: unknown;
    try {
      parsed = JSON.parse(data);
    } catch {
      return;
    }
    const message: WireMessage | null = normalizeIncoming(parsed);
    if (message) this.deps.page.dispatch(WS_EVENT, message);
  }

  private flush(socket: SocketLike): void {
    while (this.queue.length > 0) {
      const next = this.queue[0];
      try {
        socket.send(JSON.stringify(next));
      } catch {
        return;
      }
      this.queue.shift();
    }
  }

  private startHeartbeat(socket: SocketLike): void {
    const beat = () => {
      this.heartbeatTimer = this.deps.clock.setTimeout(() => {
        if (this.socket !== socket) return;
        try {
          socket.send(JSON.stringify({ type: "heartbeat", payload: {} }));
        } catch {
          // A heartbeat is never queued.
        }
        beat();
      }, SOCKET_HEARTBEAT_MS);
    };
    beat();
  }

  // A socket that closed before it opened. The browser does not say why: a refused token looks
  // the same as a gateway without WebSocket support or a server being deployed. So it never
  // signs out by itself: the first such close since the last open asks for fresh tokens (a
  // refresh the server refuses ends the sign-in there), and every close waits a growing pause.
  private async closedBeforeOpen(): Promise<void> {
    const tokens = this.api.tokens;
    if (!tokens.refresh()) {
      // Nothing can renew an access token alone.
      await tokens.clear();
      return;
    }
    if (!this.refreshedSinceOpen) {
      this.refreshedSinceOpen = true;
      const stops = this.stops;
      await this.api.ensureValidAccessToken(true);
      if (stops !== this.stops) return;
    }
    if (tokens.access()) this.retryLater();
  }

  private retryLater(): void {
    this.away.set(true);
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.manualStop || this.reconnectTimer !== null) return;
    const step = Math.min(RECONNECT_MAX_MS, RECONNECT_BASE_MS * 2 ** this.backoffStep);
    this.backoffStep++;
    const delay = Math.round(step * (1 + (this.deps.random() * 2 - 1) * RECONNECT_JITTER));
    this.reconnectTimer = this.deps.clock.setTimeout(() => {
      this.reconnectTimer = null;
      void this.connect();
    }, delay);
  }

  private clearReconnect(): void {
    if (this.reconnectTimer !== null) this.deps.clock.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private stopTimers(): void {
    if (this.heartbeatTimer !== null) this.deps.clock.clearTimeout(this.heartbeatTimer);
    if (this.stableTimer !== null) this.deps.clock.clearTimeout(this.stableTimer);
    this.heartbeatTimer = null;
    this.stableTimer = null;
  }

  private announce(status: SocketStatus): void {
    if (this.status.get() === status) return;
    this.status.set(status);
    this.deps.page.dispatch(WS_STATUS_EVENT, status);
  }
}
