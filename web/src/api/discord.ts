// Signing in with Discord: the server hands out an address for the browser and a session the
// page polls until the sign-in there is done.
import type { Deps } from "../state/deps";
import { fetchMe, rememberNickname, type UserRecord } from "./account";
import { segment } from "./base-url";
import type { ApiClient } from "./client";
import { ApiError } from "./errors";

export const DISCORD_POLL_MS = 1200;
export const DISCORD_TIMEOUT_MS = 300_000;
export const DISCORD_TIMEOUT_MESSAGE = "Discord sign-in timed out. Try again.";

interface DiscordStart {
  authorize_url?: string;
  session_id?: string;
}

interface DiscordPoll {
  status?: string;
  access_token?: unknown;
  refresh_token?: unknown;
  is_new_user?: unknown;
  error?: unknown;
}

export const fetchDiscordAuthStatus = (api: ApiClient) => api.request<{ enabled?: boolean }>("/auth/discord/status", {}, "no-retry");
export const startDiscordAuth = (api: ApiClient) => api.request<DiscordStart>("/auth/discord/start", { method: "POST" }, "no-retry");
export const pollDiscordAuth = (api: ApiClient, sessionId: string) => api.request<DiscordPoll>(`/auth/discord/poll/${segment(sessionId)}`, {}, "no-retry");

const filled = (v: unknown): v is string => typeof v === "string" && v !== "";

export type DiscordDeps = Pick<Deps, "clock" | "storage" | "page">;

export class DiscordSignIn {
  private running: Promise<{ user: UserRecord; isNewUser: boolean }> | null = null;

  constructor(
    private readonly api: ApiClient,
    private readonly deps: DiscordDeps,
  ) {}

  // One sign-in at a time: a second press while one waits joins it.
  loginWithDiscordAndPersist(): Promise<{ user: UserRecord; isNewUser: boolean }> {
    this.running ??= this.run().finally(() => (this.running = null));
    return this.running;
  }

  private async run(): Promise<{ user: UserRecord; isNewUser: boolean }> {
    const { authorize_url, session_id } = await startDiscordAuth(this.api);
    if (!filled(authorize_url) || !filled(session_id)) throw new Error("Discord token exchange failed: no sign-in address");
    const started = this.deps.clock.now();
    try {
      await this.deps.page.openUrl(authorize_url);
    } catch {
      this.deps.page.openWindow(authorize_url, "noopener,noreferrer");
    }
    for (;;) {
      await new Promise<void>((resolve) => this.deps.clock.setTimeout(resolve, DISCORD_POLL_MS));
      if (this.deps.clock.now() - started >= DISCORD_TIMEOUT_MS) throw new ApiError(408, DISCORD_TIMEOUT_MESSAGE);
      const answer = await pollDiscordAuth(this.api, session_id);
      if (answer?.status === "pending") continue;
      // Only both tokens sign in; any other finished answer is a failed sign-in.
      if (!filled(answer?.access_token) || !filled(answer?.refresh_token)) {
        throw new Error(filled(answer?.error) ? answer.error : `Discord token exchange failed: ${String(answer?.status ?? "no status")}`);
      }
      await this.api.tokens.store(answer.access_token, answer.refresh_token);
      const user = await fetchMe(this.api, answer.access_token);
      rememberNickname(this.deps.storage, user);
      return { user, isNewUser: Boolean(answer.is_new_user) };
    }
  }
}
