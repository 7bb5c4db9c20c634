// The notifications panel's state: the platform notifications, reloaded on every token change
// and after every pushed notification, and marking them read.
import { errorText } from "../../bridge/core";
import type { WireMessage } from "../../api/messages";
import type { Online } from "../../api/online";
import { listNotifications, markAllNotificationsRead, markNotificationRead, type PlatformNotification } from "../../api/social";
import { WS_EVENT } from "../../api/socket";
import type { Deps, Unlisten } from "../deps";
import { Store } from "../store";
import { Reloads } from "./reloads";
import { TokenWatch } from "./token-watch";

export interface NotificationsPanelState {
  auth: "unknown" | "signed-out" | "signed-in";
  items: PlatformNotification[];
  loading: boolean;
  error: string | null;
  busy: boolean;
}

export const unreadCount = (items: readonly PlatformNotification[]) => items.filter((n) => !n.read_at).length;

export class NotificationsPanelStore {
  readonly state = new Store<NotificationsPanelState>({ auth: "unknown", items: [], loading: false, error: null, busy: false });
  private readonly watch: TokenWatch;
  // A reload after a pushed notification fails silently; one the user or a sign-in asked for
  // shows its error.
  private readonly loads = new Reloads((current) => this.load(current, true));
  private readonly pushedLoads = new Reloads((current) => this.load(current, false));

  constructor(
    private readonly online: Online,
    private readonly deps: Pick<Deps, "page">,
    private readonly notifyError: (message: string) => void,
  ) {
    this.watch = new TokenWatch(online, {
      signedOut: () => {
        this.loads.cancel();
        this.pushedLoads.cancel();
        this.state.set({ auth: "signed-out", items: [], loading: false, error: null, busy: false });
      },
      signedIn: (_, changed) => {
        this.state.update({ auth: "signed-in" });
        if (changed) void this.reload();
      },
    });
  }

  private get token(): string | null {
    return this.watch.token;
  }

  mount(): Unlisten {
    const offAuth = this.watch.mount(this.deps.page);
    const offSocket = this.deps.page.listen(WS_EVENT, (detail) => {
      if ((detail as WireMessage)?.type === "notification" && this.token) this.pushedLoads.coalesced();
    });
    return () => {
      offAuth();
      offSocket();
      this.loads.cancel();
      this.pushedLoads.cancel();
    };
  }

  reload(): Promise<void> {
    return this.loads.now();
  }

  private async load(current: () => boolean, showError: boolean): Promise<void> {
    const token = this.token;
    if (!token) return;
    const valid = () => current() && this.token === token;
    this.state.update({ loading: true });
    try {
      const items = await listNotifications(this.online.api);
      if (valid()) this.state.update({ items, error: null });
    } catch (error) {
      if (valid() && showError) this.state.update({ error: errorText(error) });
    } finally {
      if (valid()) this.state.update({ loading: false });
    }
  }

  private async mark(run: () => Promise<unknown>): Promise<void> {
    if (this.state.get().busy) return;
    this.state.update({ busy: true });
    try {
      await run();
      await this.reload();
    } catch (error) {
      this.notifyError(errorText(error));
    } finally {
      this.state.update({ busy: false });
    }
  }

  markRead = (item: PlatformNotification) => this.mark(() => markNotificationRead(this.online.api, item.id));
  markAllRead = () => this.mark(() => markAllNotificationsRead(this.online.api));
}
