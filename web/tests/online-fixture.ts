// The online layer over fake deps: a credential store behind the token commands, a scripted
// API server, fake sockets and the page's window.
import { ApiClient } from "../src/api/client";
import { TokenStore } from "../src/api/tokens";
import { fakeDeps, settle } from "./fake-deps";
import { jwt } from "./fake-online";

export const NOW = 1_000_000; // the manual clock's start, in ms
export const token = (sub: string, expiresInMs = 3_600_000) => jwt({ sub, exp: Math.floor((NOW + expiresInMs) / 1000) });

export function onlineFixture(options: { stored?: { access: string; refresh: string } | null; storage?: Record<string, string>; handlers?: Record<string, unknown> } = {}) {
  const credentials = new Map<string, string>();
  if (options.stored) {
    credentials.set("access", options.stored.access);
    credentials.set("refresh", options.stored.refresh);
  }
  const f = fakeDeps(
    {
      get_platform_api_base: "http://api.test",
      get_platform_tokens: () => ({ access_token: credentials.get("access") ?? null, refresh_token: credentials.get("refresh") ?? null }),
      set_platform_tokens: (a: Record<string, unknown>) => {
        credentials.set("access", a.accessToken as string);
        credentials.set("refresh", a.refreshToken as string);
        return null;
      },
      remove_platform_tokens: () => {
        credentials.clear();
        return null;
      },
      ...options.handlers,
    },
    options.storage,
  );
  const tokens = new TokenStore(f.deps);
  const client = new ApiClient(f.deps, tokens);
  return { ...f, credentials, tokens, client };
}

// Lets every pending promise chain run (no time passes on the manual clock).
export async function flush(rounds = 8): Promise<void> {
  for (let i = 0; i < rounds; i++) await settle();
}

// Waits until `ready()` holds, letting promise chains run in between (never waits on time).
export async function until(ready: () => boolean, what = "the state"): Promise<void> {
  for (let i = 0; i < 200; i++) {
    if (ready()) return;
    await settle();
  }
  throw new Error(`never reached: ${what}`);
}

// Settles a promise that waits on the manual clock: lets chains run, then moves the clock on
// by `stepMs`, until the promise has settled.
export async function withClock<T>(promise: Promise<T>, clock: { advance(ms: number): void }, stepMs = 250): Promise<T> {
  let done = false;
  const watched = promise.finally(() => (done = true));
  watched.catch(() => {});
  for (let i = 0; i < 10_000 && !done; i++) {
    await flush(2);
    if (!done) clock.advance(stepMs);
  }
  return watched;
}
