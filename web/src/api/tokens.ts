// The platform account's two tokens: kept in the operating system's credential store through
// the native side, held in memory for synchronous reads, and announced on every change.
import type { Deps } from "../state/deps";
import { Store } from "../state/store";

export const API_ACCESS_TOKEN_KEY = "quarnelapp:api_access_token_v1";
export const API_REFRESH_TOKEN_KEY = "quarnelapp:api_refresh_token_v1";
export const API_NICKNAME_KEY = "quarnelapp:api_nickname_v1";
export const LAUNCHER_SESSION_KEY = "quarnelapp:launcher_session_id_v1";
export const API_AUTH_CHANGED_EVENT = "quarnelapp:api-auth-changed";

// The local-storage keys of the online layer: another window's change of one of them (or a
// cleared storage) is the only storage notification the layer acts on.
export const ONLINE_STORAGE_KEYS: readonly string[] = [API_ACCESS_TOKEN_KEY, API_REFRESH_TOKEN_KEY, API_NICKNAME_KEY, LAUNCHER_SESSION_KEY];

export interface TokenState {
  // False until the credential store has been read: nobody may decide "signed out" before.
  loaded: boolean;
  access: string | null;
  refresh: string | null;
}

export type TokenDeps = Pick<Deps, "call" | "storage" | "page" | "log" | "clock">;

// How long a sign-out waits for its farewell calls: long enough for a server that answers, not
// as long as one that stalls.
export const FAREWELL_WAIT_MS = 3_000;

// Runs before the tokens are cleared, with the access token that is about to go: the calls that
// must still go out as the user (presence offline, the launcher session's close).
export type BeforeClear = (accessToken: string) => Promise<unknown> | void;

export class TokenStore {
  readonly state = new Store<TokenState>({ loaded: false, access: null, refresh: null });
  private readonly beforeClear = new Set<BeforeClear>();
  // Native writes and removals go out one after another, in the order they were asked for.
  private queue: Promise<unknown> = Promise.resolve();
  private loading: Promise<void> | null = null;
  // Raised by every clear, so a store that was under way when the tokens were cleared does not
  // bring them back into memory (its native write is undone by the removal queued after it).
  private generation = 0;
  private farewellSentFor: string | null = null;

  constructor(private readonly deps: TokenDeps) {}

  access = (): string | null => this.state.get().access;
  refresh = (): string | null => this.state.get().refresh;
  loaded = (): boolean => this.state.get().loaded;

  // Reads the credential store once; tokens an earlier version left in local storage move into
  // it, and their keys go only once both items are stored. A move that fails is tried again at
  // the next start; until then the keys are only a move pending: a sign-out removes them and
  // the next stored pair replaces them.
  load(): Promise<void> {
    this.loading ??= this.readOnce();
    return this.loading;
  }

  onBeforeClear(hook: BeforeClear): () => void {
    this.beforeClear.add(hook);
    return () => this.beforeClear.delete(hook);
  }

  // The access token first, then the refresh token; memory follows once both are stored. Old
  // local-storage keys a failed move left behind go too: the new pair supersedes them.
  async store(access: string, refresh: string): Promise<void> {
    if (!access || !refresh) throw new Error("Invalid token answer: missing access_token or refresh_token");
    const generation = this.generation;
    await this.serial(() => this.deps.call("set_platform_tokens", { accessToken: access, refreshToken: refresh }));
    this.dropLegacyKeys();
    if (generation !== this.generation) return;
    this.state.set({ loaded: true, access, refresh });
    this.announce();
  }

  // The farewell calls with the current token, once per token; a sign-out runs them before it
  // tells the server, which may revoke the token.
  async farewell(): Promise<void> {
    const old = this.access();
    if (!old || this.farewellSentFor === old) return;
    this.farewellSentFor = old;
    const calls = Promise.allSettled([...this.beforeClear].map((hook) => Promise.resolve().then(() => hook(old))));
    let timer = 0;
    const cap = new Promise<void>((resolve) => (timer = this.deps.clock.setTimeout(resolve, FAREWELL_WAIT_MS)));
    await Promise.race([calls, cap]);
    this.deps.clock.clearTimeout(timer);
  }

  async clear(): Promise<void> {
    await this.farewell();
    this.generation++;
    this.state.set({ loaded: true, access: null, refresh: null });
    this.deps.storage.remove(API_NICKNAME_KEY);
    // A failed move may have left them; a later start would sign the user in again from them.
    this.dropLegacyKeys();
    try {
      await this.serial(() => this.deps.call("remove_platform_tokens"));
    } catch (error) {
      this.deps.log("Не удалось удалить токены Quarnel:", error);
    }
    this.announce();
  }

  private announce(): void {
    this.deps.page.dispatch(API_AUTH_CHANGED_EVENT);
  }

  private serial<T>(run: () => Promise<T>): Promise<T> {
    const next = this.queue.then(run, run);
    this.queue = next.catch(() => {});
    return next;
  }

  // A sign-out while this runs wins: what was read before it is neither kept in memory nor
  // written back to the credential store (whose removal was queued after the read).
  private async readOnce(): Promise<void> {
    const generation = this.generation;
    const legacyAccess = this.deps.storage.get(API_ACCESS_TOKEN_KEY);
    const legacyRefresh = this.deps.storage.get(API_REFRESH_TOKEN_KEY);
    let access: string | null = null;
    let refresh: string | null = null;
    try {
      const stored = await this.serial(() => this.deps.call("get_platform_tokens"));
      access = stored?.access_token || null;
      refresh = stored?.refresh_token || null;
    } catch (error) {
      this.deps.log("Не удалось прочитать токены Quarnel:", error);
    }
    if (generation !== this.generation) return;
    if (!(access && refresh) && legacyAccess && legacyRefresh) {
      access = legacyAccess;
      refresh = legacyRefresh;
      try {
        await this.serial(() => this.deps.call("set_platform_tokens", { accessToken: legacyAccess, refreshToken: legacyRefresh }));
        this.dropLegacyKeys();
      } catch (error) {
        this.deps.log("Не удалось перенести токены Quarnel в хранилище:", error);
      }
    } else if (access && refresh && (legacyAccess || legacyRefresh)) {
      this.dropLegacyKeys();
    }
    if (generation !== this.generation) return;
    this.state.set({ loaded: true, access, refresh });
    this.announce();
  }

  private dropLegacyKeys(): void {
    this.deps.storage.remove(API_ACCESS_TOKEN_KEY);
    this.deps.storage.remove(API_REFRESH_TOKEN_KEY);
  }
}
