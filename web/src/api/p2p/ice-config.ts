// The ICE servers of a peer connection: relay credentials from the API server's two paths, the
// public STUN servers when it names none, and a short cache once TURN is ready.
import type { ApiClient } from "../client";
import { isRecord } from "../fields";

export interface IceServer {
  urls: string | string[];
  username?: string;
  credential?: string;
}

export interface IceConfig {
  servers: IceServer[];
  turnReady: boolean;
}

export const ICE_CACHE_MS = 60_000;

// A build setting: two servers of a well-known public STUN service.
export const PUBLIC_STUN_SERVERS: readonly string[] = ((import.meta.env.VITE_PUBLIC_STUN_SERVERS as string | undefined) ?? "stun:stun.l.google.com:19302,stun:stun1.l.google.com:19302")
  .split(",")
  .map((s) => s.trim())
  .filter(Boolean);

const urlsOf = (server: IceServer): string[] => (Array.isArray(server.urls) ? server.urls : [server.urls]);
const isTurnUrl = (url: string) => url.startsWith("turn:") || url.startsWith("turns:");
const isTurnServer = (server: IceServer) => urlsOf(server).some(isTurnUrl);

// Each url once, in order; a TURN url without a transport gets its udp and tcp forms after it.
export function expandTurnUrls(urls: readonly string[]): string[] {
  const out: string[] = [];
  const add = (url: string) => {
    if (!out.includes(url)) out.push(url);
  };
  for (const url of urls) {
    add(url);
    if (!isTurnUrl(url) || /[?&]transport=/i.test(url)) continue;
    const joiner = url.includes("?") ? "&" : "?";
    add(`${url}${joiner}transport=udp`);
    add(`${url}${joiner}transport=tcp`);
  }
  return out;
}

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : typeof value === "string" ? [value] : []);

export interface IceDeps {
  now(): number;
  log(message: string, detail?: unknown): void;
}

export class IceConfigSource {
  private cached: { at: number; config: IceConfig } | null = null;
  // The configuration last fetched, cached or not: whether relays were on offer.
  private last: IceConfig | null = null;

  constructor(
    private readonly api: ApiClient,
    private readonly deps: IceDeps,
  ) {}

  lastTurnReady(): boolean {
    return this.last?.turnReady === true;
  }

  clear(): void {
    this.cached = null;
  }

  async fetch(): Promise<IceConfig> {
    if (this.cached && this.deps.now() - this.cached.at < ICE_CACHE_MS) return this.cached.config;
    const servers: IceServer[] = [];
    let turnReady = false;
    try {
      await this.api.ensureValidAccessToken();
      const turn = await this.api.request<unknown>("/network/turn");
      const urls = isRecord(turn) ? texts(turn.urls) : [];
      if (urls.length) {
        const expanded = expandTurnUrls(urls);
        const server: IceServer = { urls: expanded };
        if (isRecord(turn) && typeof turn.username === "string") server.username = turn.username;
        if (isRecord(turn) && typeof turn.password === "string") server.credential = turn.password;
        servers.push(server);
        turnReady = expanded.some(isTurnUrl);
      }
    } catch (error) {
      this.deps.log("[P2P] /network/turn failed:", error);
    }
    try {
      await this.api.ensureValidAccessToken();
      const answer = await this.api.request<unknown>("/rtc/ice-servers");
      const list = isRecord(answer) && Array.isArray(answer.ice_servers) ? answer.ice_servers : [];
      for (const element of list) {
        if (!isRecord(element)) continue;
        const urls = texts(element.urls);
        if (!urls.length) continue;
        const server: IceServer = { urls: Array.isArray(element.urls) ? urls : urls[0] };
        if (typeof element.username === "string") server.username = element.username;
        if (typeof element.credential === "string") server.credential = element.credential;
        const turn = isTurnServer(server);
        if (turnReady && turn) continue;
        servers.push(server);
        if (turn && server.credential !== undefined) turnReady = true;
      }
    } catch (error) {
      this.deps.log("[P2P] /rtc/ice-servers failed:", error);
    }
    if (servers.length === 0) servers.push(...PUBLIC_STUN_SERVERS.map((url) => ({ urls: url })));
    else if (!servers.some((s) => urlsOf(s).some((u) => u.startsWith("stun:"))) && PUBLIC_STUN_SERVERS[0]) servers.unshift({ urls: PUBLIC_STUN_SERVERS[0] });
    const config = { servers, turnReady };
    // The urls only: credentials stay out of the log.
    if (turnReady) this.deps.log("[P2P] TURN ready:", servers.filter(isTurnServer).flatMap(urlsOf));
    else this.deps.log("[P2P] TURN not available");
    this.last = config;
    if (turnReady) this.cached = { at: this.deps.now(), config };
    return config;
  }
}
