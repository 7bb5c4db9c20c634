// How a request reaches the launcher's own API server: inside the launcher window the native
// HTTP client sends it (the page's fetch would meet the window's policy, not the HTTP scope);
// in a plain browser the page's fetch does.
import type { NativeFetchInit } from "../bridge/http";
import type { ApiHttp } from "../state/deps";
import { RequestRefused } from "./errors";

// A stalled server must not hold a sign-in for the native client's five minutes.
export const REQUEST_TIMEOUT_MS = 30_000;
// A read (a list, a room, a profile) gives up sooner: the screen has a last known answer to show
// and a Retry, where a sign-in or a download has nothing until it ends.
export const READ_TIMEOUT_MS = 10_000;

export interface TransportIo {
  inside(): boolean;
  native(url: string, init: NativeFetchInit): Promise<Response>;
  browser(url: string, init: RequestInit): Promise<Response>;
}

// The native side fails with a text: a failed transport reads "error sending request …", which
// becomes an error object the retry rules read; anything else it refused to send.
export function nativeFailure(error: unknown): Error {
  const text = typeof error === "string" ? error : error instanceof Error ? error.message : String(error);
  return text.toLowerCase().startsWith("error sending request") ? new Error(text) : new RequestRefused(text);
}

export function apiTransport(io: TransportIo): ApiHttp {
  return async (url, init) => {
    const timeoutMs = init.timeoutMs ?? REQUEST_TIMEOUT_MS;
    if (io.inside()) {
      try {
        return await io.native(url, { method: init.method, headers: init.headers, body: init.body ?? null, timeoutMs });
      } catch (error) {
        throw nativeFailure(error);
      }
    }
    const timeout = AbortSignal.timeout(timeoutMs);
    return io.browser(url, {
      method: init.method,
      headers: init.headers,
      body: init.body,
      keepalive: init.keepalive,
      signal: init.signal ? AbortSignal.any([timeout, init.signal]) : timeout,
    });
  };
}
