// The one way to the launcher's own API server: the base URL, the transport with its retries,
// the bearer token, one refresh and repetition on 401, the error objects; and the single-flight
// token refresh every call awaits first.
import type { ApiHttp, Deps } from "../state/deps";
import { BUILD_API_BASE, cleanBase } from "./base-url";
import { ApiError, isRetryable, RequestStopped } from "./errors";
import { tokenExpiry, tokenSubject } from "./jwt";
import type { TokenStore } from "./tokens";
import { READ_TIMEOUT_MS } from "./transport";

export const TRIES = 3;
export const RETRY_STEP_MS = 750;
// A token that expires sooner than this is refreshed before use.
export const EXPIRY_MARGIN_MS = 60_000;

// Default (no mode): the stored token, one refresh on 401. `{ token }`: that token, no refresh.
// "no-retry": the stored token if any, no refresh.
export type TokenMode = undefined | "no-retry" | { token: string | null };

export interface RequestOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: unknown;
  keepalive?: boolean;
  // Stops the request, its retries and their pauses (the user stopped waiting).
  signal?: AbortSignal;
  // Sends the request instead of the HTTP transport: a request the native side completes with a
  // credential the page never holds.
  via?: ApiHttp;
}

export type ClientDeps = Pick<Deps, "call" | "apiHttp" | "clock">;

export interface TokenPair {
  access_token: string;
  refresh_token: string;
}

export class ApiClient {
  private baseUrl: Promise<string> | null = null;
  private refreshing: Promise<string | null> | null = null;
  private forceRefresh = false;
  private readonly endedHandlers = new Set<() => void>();

  constructor(
    private readonly deps: ClientDeps,
    readonly tokens: TokenStore,
  ) {}

  // Told when the server refused a refresh and the sign-in ended with it: the one way a session
  // ends without the user asking.
  onSessionEnded(handler: () => void): () => void {
    this.endedHandlers.add(handler);
    return () => this.endedHandlers.delete(handler);
  }

  // Inside the launcher window the native side's configuration; elsewhere the build setting.
  base(): Promise<string> {
    this.baseUrl ??= this.deps.call("get_platform_api_base").then(
      (base) => cleanBase(base),
      () => cleanBase(BUILD_API_BASE),
    );
    return this.baseUrl;
  }

  async request<T = unknown>(path: string, options: RequestOptions = {}, mode?: TokenMode): Promise<T> {
    const method = (options.method ?? "GET").toUpperCase();
    const token = typeof mode === "object" ? mode.token : this.tokens.access();
    const response = await this.send(path, method, options, token);
    if (response.status === 401 && token && mode === undefined && this.tokens.refresh()) {
      const fresh = await this.ensureValidAccessToken(true);
      // The repetition runs only as the same user: a sign-in meanwhile may have replaced them.
      if (fresh && tokenSubject(fresh) === tokenSubject(token)) return this.request<T>(path, options, { token: fresh });
    }
    return answerOf<T>(response);
  }

  // A usable access token, or null when signed out or when the refresh failed.
  ensureValidAccessToken(force = false): Promise<string | null> {
    const access = this.tokens.access();
    if (!access || !this.tokens.refresh()) return Promise.resolve(null);
    if (!force && this.fresh(access)) return Promise.resolve(access);
    if (force) this.forceRefresh = true;
    if (!this.refreshing) {
      this.refreshing = Promise.resolve()
        .then(() => this.refreshOnce())
        .finally(() => {
          this.forceRefresh = false;
          this.refreshing = null;
        });
    }
    return this.refreshing;
  }

  // POST /auth/refresh in no-retry mode.
  refreshSession(refreshToken: string): Promise<TokenPair> {
    return this.request<TokenPair>("/auth/refresh", { method: "POST", body: { refresh_token: refreshToken } }, "no-retry");
  }

  private fresh(token: string): boolean {
    const expiry = tokenExpiry(token);
    return expiry !== null && this.deps.clock.now() + EXPIRY_MARGIN_MS < expiry;
  }

  private async refreshOnce(): Promise<string | null> {
    const sent = this.tokens.refresh();
    if (!sent) return null;
    const current = this.tokens.access();
    if (!this.forceRefresh && current && this.fresh(current)) return current;
    try {
      const answer = await this.refreshSession(sent);
      if (typeof answer?.access_token !== "string" || typeof answer?.refresh_token !== "string") return null;
      await this.tokens.store(answer.access_token, answer.refresh_token);
      return answer.access_token;
    } catch (error) {
      if (error instanceof ApiError && (error.status === 401 || error.status === 400)) {
        // Replaced while the refresh ran (a new sign-in): that sign-in stands.
        if (this.tokens.refresh() !== sent) return this.tokens.access();
        await this.tokens.clear();
        for (const handler of [...this.endedHandlers]) handler();
      }
      return null;
    }
  }

  private async send(path: string, method: string, options: RequestOptions, token: string | null): Promise<Response> {
    const url = (await this.base()) + path;
    const headers: Record<string, string> = { ...(options.headers ?? {}) };
    const body = options.body === undefined ? undefined : typeof options.body === "string" ? options.body : JSON.stringify(options.body);
    if (body !== undefined && !Object.keys(headers).some((h) => h.toLowerCase() === "content-type")) headers["Content-Type"] = "application/json";
    if (token) headers.Authorization = `Bearer ${token}`;
    const signal = options.signal;
    const timeoutMs = method === "GET" ? READ_TIMEOUT_MS : undefined;
    for (let attempt = 1; ; attempt++) {
      if (signal?.aborted) throw new RequestStopped();
      try {
        return await stoppable((options.via ?? this.deps.apiHttp)(url, { method, headers, body, keepalive: options.keepalive, timeoutMs, signal }), signal);
      } catch (error) {
        if (signal?.aborted) throw new RequestStopped();
        if (attempt >= TRIES || !isRetryable(error)) throw error;
        await this.pause(RETRY_STEP_MS * attempt, signal);
      }
    }
  }

  private pause(ms: number, signal: AbortSignal | undefined): Promise<void> {
    return new Promise<void>((resolve) => {
      const timer = this.deps.clock.setTimeout(done, ms);
      function done() {
        signal?.removeEventListener("abort", stop);
        resolve();
      }
      const stop = () => {
        this.deps.clock.clearTimeout(timer);
        done();
      };
      signal?.addEventListener("abort", stop, { once: true });
    });
  }
}

// A request stopped by the user ends at once; the native side's, which cannot be called back, is
// left to finish unheard.
function stoppable<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return work;
  if (signal.aborted) return Promise.reject(new RequestStopped());
  return new Promise<T>((resolve, reject) => {
    const stop = () => reject(new RequestStopped());
    signal.addEventListener("abort", stop, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener("abort", stop));
  });
}

async function answerOf<T>(response: Response): Promise<T> {
  if (response.ok) {
    if (response.status === 204) return undefined as T;
    const text = await response.text();
    return (text.trim() ? JSON.parse(text) : undefined) as T;
  }
  let message = "";
  try {
    const parsed: unknown = JSON.parse(await response.text());
    const error = typeof parsed === "object" && parsed !== null ? (parsed as { error?: unknown }).error : undefined;
    if (typeof error === "string") message = error;
  } catch {
    // Not JSON: the status text stands.
  }
  throw new ApiError(response.status, message || response.statusText || "Request failed");
}
