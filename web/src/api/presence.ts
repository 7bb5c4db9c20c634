// Presence calls and the heartbeat that announces the user's activity while signed in.
import type { Deps, Unlisten } from "../state/deps";
import { onAuthChange } from "./auth-watch";
import type { ApiClient } from "./client";
import { isRecord, listOf } from "./fields";
import { readFrom } from "./read";
import { normalizePresence, type Activity, type Presence } from "./presence-records";

export const PRESENCE_HEARTBEAT_MS = 25_000;

function presenceAnswer(answer: unknown): Presence | unknown {
  const raw = isRecord(answer) && "presence" in answer ? answer.presence : answer;
  return normalizePresence(raw) ?? (isRecord(answer) ? answer.presence : undefined);
}

export async function presenceHeartbeat(api: ApiClient, body: Record<string, unknown> = {}): Promise<Presence | unknown> {
  await api.ensureValidAccessToken();
  return presenceAnswer(await api.request("/presence/heartbeat", { method: "POST", body }));
}

export async function presenceOffline(api: ApiClient, token?: string): Promise<Presence | unknown> {
  if (token === undefined) await api.ensureValidAccessToken();
  return presenceAnswer(await api.request("/presence/offline", { method: "POST" }, token === undefined ? undefined : { token }));
}

export async function fetchFriendsPresence(api: ApiClient, signal?: AbortSignal): Promise<Presence[]> {
  const answer = await readFrom(api, "/presence/friends", signal);
  return listOf(answer, "presence", "presences")
    .map(normalizePresence)
    .filter((p): p is Presence => p !== null);
}

export type HeartbeatDeps = Pick<Deps, "clock" | "page">;

// Announces the latest activity at once and every 25 s while a token is stored; goes offline
// (once, only after an announcement) on sign-out, page hide and unmount.
export class PresenceHeartbeat {
  private timer: number | null = null;
  private announced = false;

  constructor(
    private readonly api: ApiClient,
    private readonly deps: HeartbeatDeps,
    private readonly activity: () => Activity,
  ) {}

  mount(): Unlisten {
    const offAuth = onAuthChange(this.deps.page, () => this.evaluate());
    const offVisible = this.deps.page.onVisible(() => {
      if (this.api.tokens.access()) void this.beat();
    });
    const offHide = this.deps.page.onPageHide(() => void this.goOffline());
    // A sign-out tells the server while the old token still works.
    const offClear = this.api.tokens.onBeforeClear((token) => this.goOffline(token));
    this.evaluate();
    return () => {
      offAuth();
      offVisible();
      offHide();
      offClear();
      this.stop();
      void this.goOffline();
    };
  }

  private evaluate(): void {
    if (!this.api.tokens.loaded()) return;
    this.stop();
    if (!this.api.tokens.access()) {
      void this.goOffline();
      return;
    }
    void this.beat();
    this.schedule();
  }

  private schedule(): void {
    this.timer = this.deps.clock.setTimeout(() => {
      this.timer = null;
      if (!this.api.tokens.access()) return;
      void this.beat();
      this.schedule();
    }, PRESENCE_HEARTBEAT_MS);
  }

  private stop(): void {
    if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
    this.timer = null;
  }

  private async beat(): Promise<void> {
    try {
      await presenceHeartbeat(this.api, { activity: this.activity() });
      this.announced = true;
    } catch {
      // Presence never troubles the user.
    }
  }

  private async goOffline(token?: string): Promise<void> {
    if (!this.announced) return;
    this.announced = false;
    try {
      await presenceOffline(this.api, token);
    } catch {
      // Ignored like every presence failure.
    }
  }
}
