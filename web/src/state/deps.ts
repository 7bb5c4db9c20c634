// What the stores need from the world, injected so tests can drive it: the native bridge, the
// page's own HTTP requests, local storage, a clock with timers, a random source, the page console,
// and for the online layer its API requests and its socket.
import type { Invoker } from "../bridge/commands";
import type { Endpoints } from "../bridge/endpoints";
import type { UpdateRecord } from "./updates/updates";

export interface KeyValueStorage {
  get(key: string): string | null;
  // False when the storage refused the write (full or unavailable).
  set(key: string, value: string): boolean;
  remove(key: string): void;
  // Every key held; empty when the storage cannot be read.
  keys(): string[];
}

export type Unlisten = () => void;

// The page's own HTTP requests (to services that answer the page directly, with CORS); an aborted
// signal rejects the pending request.
export type Fetch = (url: string, init: { signal?: AbortSignal; cache?: RequestCache }) => Promise<Response>;

export interface NativeEvents {
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<void>;
}

export interface Clock {
  now(): number;
  setTimeout(run: () => void, ms: number): number;
  clearTimeout(id: number): void;
}

export interface WindowOptions {
  url: string;
  title: string;
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
}

// Other webview windows by label.
export interface Windows {
  exists(label: string): Promise<boolean>;
  focus(label: string): Promise<void>;
  close(label: string): Promise<void>;
  create(label: string, options: WindowOptions): Promise<void>;
}

// A request to the launcher's own API server. Inside the launcher window the native client
// performs it (within the HTTP scope), elsewhere the page's fetch.
export interface ApiRequestInit {
  method: string;
  headers: Record<string, string>;
  body?: string;
  // Sent even while the page is being closed.
  keepalive?: boolean;
  // How long the request may take before it fails as timed out (the transport's own otherwise).
  timeoutMs?: number;
  // Aborted when the user stops waiting.
  signal?: AbortSignal;
}
export type ApiHttp = (url: string, init: ApiRequestInit) => Promise<Response>;

// The part of a WebSocket the real-time channel uses.
export interface SocketLike {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  send(text: string): void;
  close(): void;
}
export type OpenSocket = (url: string, protocols: string[]) => SocketLike;

// What the page reaches beside the native commands and its own requests: session storage, the
// updater with the restart, the system's URL opener, the service addresses and sounds; and its
// own window: events (the online layer's signals among them), the storage notifications of
// other windows, visibility and closing.
export interface PageServices {
  session: KeyValueStorage;
  checkUpdate(): Promise<UpdateRecord | null>;
  // Closes the window during an update's download, which the native side held open to ask.
  closeDuringUpdate(): Promise<void>;
  relaunch(): Promise<void>;
  openUrl(url: string): Promise<void>;
  endpoints(): Endpoints;
  playSound(url: string, volume: number): void;
  // Runs `task` when the page is idle, at the latest after `timeoutMs`; returns its cancel.
  whenIdle(task: () => void, timeoutMs?: number): Unlisten;
  dispatch(event: string, detail?: unknown): void;
  listen(event: string, handler: (detail: unknown) => void): Unlisten;
  // `key` is null when another window cleared the storage.
  onStorage(handler: (key: string | null) => void): Unlisten;
  onVisible(handler: () => void): Unlisten;
  onPageHide(handler: () => void): Unlisten;
  // The browser's platform text; empty when it has none.
  platform(): string;
  appVersion(): Promise<string>;
  openWindow(url: string, features: string): void;
}

export interface Deps {
  call: Invoker;
  fetch: Fetch;
  events: NativeEvents;
  storage: KeyValueStorage;
  clock: Clock;
  random(): number;
  log(message: string, error?: unknown): void;
  windows: Windows;
  apiHttp: ApiHttp;
  openSocket: OpenSocket;
  pageUrl(): string;
  browserLanguage(): string | undefined;
  page: PageServices;
}
