// Stand-ins for the online layer's world in store tests: a scripted API server, sockets the
// test opens and closes, and the page's window events.
import type { ApiHttp, ApiRequestInit, PageServices, SocketLike } from "../src/state/deps";

// The page's own window, the part of the page services that the online layer uses.
type PageWindow = Pick<PageServices, "dispatch" | "listen" | "onStorage" | "onVisible" | "onPageHide" | "platform" | "appVersion" | "openUrl" | "openWindow">;

export interface SentRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

// A route answers a status and a JSON body, or throws as a failed transport would.
export type Route = (request: SentRequest) => { status?: number; body?: unknown; statusText?: string } | Promise<{ status?: number; body?: unknown; statusText?: string }>;

export class FakeApi {
  readonly sent: SentRequest[] = [];
  private readonly routes = new Map<string, Route>();

  constructor(readonly base = "http://api.test") {}

  on(method: string, path: string, route: Route): this {
    this.routes.set(`${method} ${path}`, route);
    return this;
  }

  count(method: string, path: string): number {
    return this.sent.filter((r) => r.method === method && r.path === path).length;
  }

  http: ApiHttp = async (url: string, init: ApiRequestInit) => {
    const path = url.startsWith(this.base) ? url.slice(this.base.length) : url;
    const request: SentRequest = { method: init.method, path, headers: init.headers, body: init.body === undefined ? undefined : JSON.parse(init.body) };
    this.sent.push(request);
    const route = this.routes.get(`${init.method} ${path}`);
    if (!route) return new Response(JSON.stringify({ error: "not found" }), { status: 404, statusText: "Not Found" });
    const answer = await route(request);
    const status = answer.status ?? 200;
    const body = status === 204 ? null : answer.body === undefined ? "" : typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
    return new Response(body, { status, statusText: answer.statusText ?? "" });
  };
}

export class FakeSocket implements SocketLike {
  readyState = 0;
  onopen: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  readonly sent: unknown[] = [];
  closedByPage = false;
  failSends = false;

  constructor(
    readonly url: string,
    readonly protocols: string[],
  ) {}

  send(text: string): void {
    if (this.failSends) throw new Error("send failed");
    this.sent.push(JSON.parse(text));
  }
  close(): void {
    this.closedByPage = true;
    this.readyState = 3;
  }
  // The server's side.
  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }
  push(message: unknown): void {
    this.onmessage?.({ data: typeof message === "string" ? message : JSON.stringify(message) });
  }
  drop(): void {
    this.readyState = 3;
    this.onclose?.({});
  }
}

export class FakePage implements PageWindow {
  readonly dispatched: { event: string; detail: unknown }[] = [];
  readonly windows: string[] = [];
  openFails = false;
  private readonly handlers = new Map<string, Set<(detail: unknown) => void>>();

  // `opened` records the addresses opened in the browser.
  constructor(readonly opened: string[] = []) {}

  dispatch = (event: string, detail?: unknown) => {
    this.dispatched.push({ event, detail });
    for (const h of [...(this.handlers.get(event) ?? [])]) h(detail);
  };
  listen = (event: string, handler: (detail: unknown) => void) => this.add(event, handler);
  onStorage = (handler: (key: string | null) => void) => this.add("#storage", (key) => handler(key as string | null));
  onVisible = (handler: () => void) => this.add("#visible", () => handler());
  onPageHide = (handler: () => void) => this.add("#pagehide", () => handler());
  platform = () => "Linux x86_64";
  appVersion = async () => "3.2.12";
  openUrl = async (url: string) => {
    if (this.openFails) throw new Error("no browser");
    this.opened.push(url);
  };
  openWindow = (url: string) => void this.windows.push(url);

  storage(key: string | null): void {
    for (const h of [...(this.handlers.get("#storage") ?? [])]) h(key);
  }
  show(): void {
    for (const h of [...(this.handlers.get("#visible") ?? [])]) h(undefined);
  }
  hide(): void {
    for (const h of [...(this.handlers.get("#pagehide") ?? [])]) h(undefined);
  }
  count(event: string): number {
    return this.dispatched.filter((d) => d.event === event).length;
  }

  private add(event: string, handler: (detail: unknown) => void) {
    if (!this.handlers.has(event)) this.handlers.set(event, new Set());
    this.handlers.get(event)!.add(handler);
    return () => void this.handlers.get(event)?.delete(handler);
  }
}

// An unsigned JWT with the given claims.
export function jwt(claims: Record<string, unknown>): string {
  const part = (v: unknown) => Buffer.from(JSON.stringify(v)).toString("base64url");
  return `${part({ alg: "HS256", typ: "JWT" })}.${part(claims)}.sig`;
}
