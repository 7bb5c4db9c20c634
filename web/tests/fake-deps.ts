// Deps for store tests: a manual clock, a memory storage, and native calls answered by handlers
// (a handler may return a promise the test settles later).
import { DEFAULT_ENDPOINTS } from "../src/bridge/endpoints";
import type { Deps, KeyValueStorage } from "../src/state/deps";
import { FakeApi, FakePage, FakeSocket } from "./fake-online";

export interface Recorded {
  cmd: string;
  args: Record<string, unknown>;
}

export class ManualClock {
  time = 1_000_000;
  private timers = new Map<number, { at: number; run: () => void }>();
  private next = 1;
  now = () => this.time;
  setTimeout = (run: () => void, ms: number) => {
    const id = this.next++;
    this.timers.set(id, { at: this.time + ms, run });
    return id;
  };
  clearTimeout = (id: number) => void this.timers.delete(id);
  // How many timers wait to run.
  get pending(): number {
    return this.timers.size;
  }
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const due = [...this.timers.entries()].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      this.timers.delete(due[0]);
      this.time = due[1].at;
      due[1].run();
    }
    this.time = end;
  }
}

export function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export type Handler = (args: Record<string, unknown>) => unknown;

export function fakeDeps(handlers: Record<string, Handler | unknown> = {}, storage: Record<string, string> = {}) {
  const calls: Recorded[] = [];
  const clock = new ManualClock();
  const idleTasks = new Set<() => void>();
  const idle = () => [...idleTasks].forEach((run) => run());
  const store = new Map(Object.entries(storage));
  const listeners = new Map<string, ((p: unknown) => void)[]>();
  const logs: string[] = [];
  // The page's own HTTP requests go to handlers["fetch"] with the URL and signal; a plain value
  // answers as a JSON body with status 200.
  const fetched: string[] = [];
  const session = new Map<string, string>();
  const opened: string[] = [];
  const sounds: string[] = [];
  // The online layer: a scripted API server, the sockets the page opened, its window's events.
  const api = new FakeApi();
  const sockets: FakeSocket[] = [];
  const page = new FakePage(opened);
  const deps: Deps = {
    fetch: async (url, init) => {
      fetched.push(url);
      const h = handlers.fetch;
      if (typeof h !== "function") throw new TypeError(`no route for ${url}`);
      const reply = await (h as (a: { url: string; signal?: AbortSignal }) => unknown)({ url, signal: init.signal });
      if (init.signal?.aborted) throw new DOMException("aborted", "AbortError");
      return reply instanceof Response ? reply : new Response(JSON.stringify(reply), { status: 200 });
    },
    call: (async (cmd: string, args?: Record<string, unknown>) => {
      calls.push({ cmd, args: args ?? {} });
      const h = handlers[cmd];
      if (h === undefined) throw `Command ${cmd} not found`;
      return typeof h === "function" ? await (h as Handler)(args ?? {}) : h;
    }) as Deps["call"],
    events: {
      listen: async (event, handler) => {
        listeners.set(event, [...(listeners.get(event) ?? []), handler as (p: unknown) => void]);
        return () => listeners.set(event, (listeners.get(event) ?? []).filter((h) => h !== handler));
      },
      emit: async () => {},
    },
    storage: {
      get: (k) => store.get(k) ?? null,
      set: (k, v) => (store.set(k, v), true),
      remove: (k) => void store.delete(k),
      keys: () => [...store.keys()],
    },
    clock,
    random: () => 0.5,
    log: (message) => void logs.push(message),
    windows: { exists: async () => false, focus: async () => {}, close: async () => {}, create: async () => {} },
    apiHttp: api.http,
    openSocket: (url, protocols) => {
      const socket = new FakeSocket(url, protocols);
      sockets.push(socket);
      return socket;
    },
    pageUrl: () => "http://page/index.html",
    browserLanguage: () => "pt-BR",
    // No network: a test that reads the feed or checks for updates gives its own.
    page: Object.assign(page, {
      session: memoryStorage(session),
      checkUpdate: async () => null,
      closeDuringUpdate: async () => {},
      relaunch: async () => {},
      endpoints: () => ({ ...DEFAULT_ENDPOINTS, newsFeed: "http://feed.test/news", newsMirror: "http://mirror.test/news" }),
      playSound: (url: string) => void sounds.push(url),
      // A task runs when the test says the page is idle (`idle()`), else at its time-out.
      whenIdle: (task: () => void, timeoutMs = 1500) => {
        const run = () => void (idleTasks.delete(run) && task());
        idleTasks.add(run);
        const id = clock.setTimeout(run, timeoutMs);
        return () => {
          idleTasks.delete(run);
          clock.clearTimeout(id);
        };
      },
    }),
  };
  const emit = (event: string, payload: unknown) => (listeners.get(event) ?? []).forEach((h) => h(payload));
  const named = (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  return { deps, calls, named, clock, idle, store, emit, logs, handlers, fetched, session, opened, sounds, api, sockets, page };
}

export function memoryStorage(map = new Map<string, string>()): KeyValueStorage {
  return {
    get: (k) => map.get(k) ?? null,
    set: (k, v) => (map.set(k, v), true),
    remove: (k) => void map.delete(k),
    keys: () => [...map.keys()],
  };
}

export const settle = () => new Promise((r) => setTimeout(r, 0));
