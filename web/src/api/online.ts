// The online layer of the main window, built once for its life: the tokens, the API client,
// the socket, presence, the launcher session, the pushed-notification toast and the reports.
import type { Deps, Unlisten } from "../state/deps";
import { Store } from "../state/store";
import { deriveActivity, type ActivityInput, type LaunchContext, type RoomContext } from "./activity";
import { ApiClient } from "./client";
import { DiscordSignIn } from "./discord";
import { isRecord } from "./fields";
import { LauncherSessionKeepAlive } from "./launcher-session";
import type { WireMessage } from "./messages";
import { notificationText } from "./notification-text";
import { PresenceHeartbeat } from "./presence";
import { RealtimeSocket, WS_EVENT } from "./socket";
import { playtimeDelta, reportStats } from "./stats";
import { TokenStore } from "./tokens";

export interface OnlineHooks {
  // The root's inputs of the announced activity, read when a heartbeat goes out.
  activityInput(): Omit<ActivityInput, "room" | "launch">;
  t(key: string, values?: Record<string, unknown>): string;
  toast(message: string): void;
  // The server refused to renew the session: the user is signed out and must be told.
  sessionEnded(): void;
}

export class Online {
  readonly tokens: TokenStore;
  readonly api: ApiClient;
  readonly socket: RealtimeSocket;
  readonly discord: DiscordSignIn;
  // Set by the launch paths and the rooms screen.
  readonly launchContext = new Store<LaunchContext | null>(null);
  readonly roomContext = new Store<RoomContext | null>(null);
  // While the owner shares the room's world: what it announces over the running game's context.
  readonly roomLaunchContext = new Store<LaunchContext | null>(null);
  private unmounts: Unlisten[] = [];

  constructor(
    private readonly deps: Deps,
    private readonly hooks: OnlineHooks,
  ) {
    this.tokens = new TokenStore(deps);
    this.api = new ApiClient(deps, this.tokens);
    this.socket = new RealtimeSocket(this.api, deps);
    this.discord = new DiscordSignIn(this.api, deps);
  }

  start(): void {
    if (this.unmounts.length) return;
    const heartbeat = new PresenceHeartbeat(this.api, this.deps, () => this.activity());
    const session = new LauncherSessionKeepAlive(this.api, this.deps);
    this.unmounts = [
      this.socket.mount(),
      heartbeat.mount(),
      session.mount(),
      this.deps.page.listen(WS_EVENT, (detail) => this.pushed(detail as WireMessage)),
      this.api.onSessionEnded(() => this.hooks.sessionEnded()),
    ];
    void this.tokens.load();
  }

  dispose(): void {
    for (const off of this.unmounts.splice(0)) off();
  }

  activity() {
    return deriveActivity({ ...this.hooks.activityInput(), room: this.roomContext.get(), launch: this.roomLaunchContext.get() ?? this.launchContext.get() });
  }

  reportLaunch(): void {
    void reportStats(this.api, { launched: true });
  }

  reportPlaytime(delta: unknown): void {
    const seconds = playtimeDelta(delta);
    if (seconds !== null) void reportStats(this.api, { playtime_seconds_delta: seconds });
  }

  private pushed(message: WireMessage): void {
    if (message?.type !== "notification") return;
    const payload = isRecord(message.payload) ? message.payload : {};
    this.hooks.toast(notificationText(payload.notification_type, payload.payload, this.hooks.t));
  }
}
