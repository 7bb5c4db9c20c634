// The launcher session: announced to the API server while signed in and kept alive by pings.
import type { Deps, Unlisten } from "../state/deps";
import { onAuthChange } from "./auth-watch";
import { segment } from "./base-url";
import type { ApiClient } from "./client";
import { tokenSubject } from "./jwt";
import { LAUNCHER_SESSION_KEY } from "./tokens";

export const SESSION_PING_MS = 25_000;
export const DEVICE_NAME = "Quarnel";

export type SessionDeps = Pick<Deps, "clock" | "storage" | "page">;

export class LauncherSessionKeepAlive {
  private current: string | null = null;
  // Whose session is pinged now; null while none runs.
  private runningFor: string | null = null;
  private starting = false;
  private timer: number | null = null;
  private mounted = false;

  constructor(
    private readonly api: ApiClient,
    private readonly deps: SessionDeps,
  ) {}

  mount(): Unlisten {
    this.mounted = true;
    this.current = this.deps.storage.get(LAUNCHER_SESSION_KEY);
    const offAuth = onAuthChange(this.deps.page, () => void this.evaluate());
    const offHide = this.deps.page.onPageHide(() => this.close());
    // A sign-out closes the session while the old token still works.
    const offClear = this.api.tokens.onBeforeClear((token) => this.close(token));
    void this.evaluate();
    return () => {
      this.mounted = false;
      offAuth();
      offHide();
      offClear();
      this.close();
    };
  }

  private async evaluate(): Promise<void> {
    const tokens = this.api.tokens;
    if (!tokens.loaded()) return;
    const access = tokens.access();
    if (!access) {
      this.close();
      return;
    }
    // A refresh keeps the running session; only another user (or none running) starts one.
    const sub = tokenSubject(access);
    if (this.starting || (this.runningFor !== null && this.runningFor === sub)) return;
    this.stopTimer();
    this.starting = true;
    try {
      const body: Record<string, unknown> = { device_name: DEVICE_NAME, platform: this.deps.page.platform() || "unknown" };
      try {
        body.launcher_version = await this.deps.page.appVersion();
      } catch {
        // Left out when the framework cannot say.
      }
      await this.api.ensureValidAccessToken();
      const answer = await this.api.request<{ session?: { id?: unknown } }>("/launcher/sessions", { method: "POST", body });
      const id = answer?.session?.id;
      if (typeof id !== "string" && typeof id !== "number") return;
      const sessionId = String(id);
      if (!this.mounted) {
        void this.sendClose(sessionId);
        return;
      }
      this.current = sessionId;
      this.deps.storage.set(LAUNCHER_SESSION_KEY, sessionId);
      this.runningFor = sub;
      this.schedulePing();
    } catch {
      // The keep-alive never troubles the user.
    } finally {
      this.starting = false;
    }
  }

  private schedulePing(): void {
    this.timer = this.deps.clock.setTimeout(() => {
      this.timer = null;
      const id = this.current;
      if (!id || !this.api.tokens.access()) {
        this.runningFor = null;
        return;
      }
      void this.ping(id);
      this.schedulePing();
    }, SESSION_PING_MS);
  }

  private async ping(id: string): Promise<void> {
    try {
      await this.api.ensureValidAccessToken();
      await this.api.request(`/launcher/sessions/${segment(id)}/ping`, { method: "POST" });
    } catch {
      // Ignored: the next ping tries again.
    }
  }

  private stopTimer(): void {
    if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
    this.timer = null;
    this.runningFor = null;
  }

  // The id is forgotten at once; the stored one goes when the server confirmed the close.
  private close(token?: string): Promise<void> {
    this.stopTimer();
    const id = this.current;
    this.current = null;
    if (!id) return Promise.resolve();
    return this.sendClose(id, token);
  }

  private async sendClose(id: string, token?: string): Promise<void> {
    try {
      if (token === undefined) await this.api.ensureValidAccessToken();
      await this.api.request(`/launcher/sessions/${segment(id)}/close`, { method: "POST" }, token === undefined ? undefined : { token });
      if (this.deps.storage.get(LAUNCHER_SESSION_KEY) === id) this.deps.storage.remove(LAUNCHER_SESSION_KEY);
    } catch {
      // Ignored: a session the server no longer hears from ends by itself.
    }
  }
}
