// Fetching one feed file from its sources in order: each gets its own time-out, and the caller's
// abort stops at once without trying the rest.
export const MIRROR_TIMEOUT_MS = 5000;

import type { Fetch } from "../deps";

export interface MirrorTimers {
  setTimeout(run: () => void, ms: number): number;
  clearTimeout(id: number): void;
}

export interface MirrorOptions {
  signal?: AbortSignal;
  timeoutMs?: number;
  cache?: RequestCache;
}

export function abortError(): Error {
  const error = new Error("The operation was aborted.");
  error.name = "AbortError";
  return error;
}

export function isAbortError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}

export async function fetchWithMirrors(urls: readonly string[], options: MirrorOptions, fetchFn: Fetch, timers: MirrorTimers): Promise<Response> {
  const { signal, timeoutMs = MIRROR_TIMEOUT_MS, cache = "no-store" } = options;
  let last: unknown;
  for (const url of urls) {
    if (signal?.aborted) throw abortError();
    const attempt = new AbortController();
    let timedOut = false;
    const timer = timers.setTimeout(() => {
      timedOut = true;
      attempt.abort();
    }, timeoutMs);
    const forward = () => attempt.abort();
    signal?.addEventListener("abort", forward);
    try {
      const response = await fetchFn(url, { signal: attempt.signal, cache });
      if (!response.ok) throw new Error(`HTTP ${response.status} for ${url}`);
      return response;
    } catch (error) {
      if (signal?.aborted) throw abortError();
      last = timedOut ? new Error(`Timed out after ${timeoutMs} ms for ${url}`) : error;
    } finally {
      timers.clearTimeout(timer);
      signal?.removeEventListener("abort", forward);
    }
  }
  throw last ?? new Error("All mirrors failed");
}

// A feed file at every base: the name without a leading "./" or "/", and "?t=" with the time so
// no cache in between answers an old copy.
export function feedUrls(bases: readonly string[], name: string, nowMs: number): string[] {
  const file = name.replace(/^\.?\//, "");
  return bases.map((base) => `${base.endsWith("/") ? base : `${base}/`}${file}?t=${nowMs}`);
}
