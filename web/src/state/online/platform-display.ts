// The platform name in the accounts screen's header: the nickname last stored at once, then
// the server's with the sponsor flag; nothing while signed out of the platform.
import { fetchMe, rememberNickname } from "../../api/account";
import type { Online } from "../../api/online";
import { API_NICKNAME_KEY } from "../../api/tokens";
import type { Deps, Unlisten } from "../deps";
import { Store } from "../store";
import { Reloads } from "./reloads";
import { TokenWatch } from "./token-watch";

export interface PlatformDisplayState {
  // null while signed out (or before the tokens were read); "" while signed in, name unknown.
  nickname: string | null;
  sponsor: boolean;
}

export class PlatformDisplay {
  readonly state = new Store<PlatformDisplayState>({ nickname: null, sponsor: false });
  private readonly watch: TokenWatch;
  private readonly loads = new Reloads((current) => this.load(current));

  constructor(
    private readonly online: Online,
    private readonly deps: Pick<Deps, "page" | "storage">,
  ) {
    this.watch = new TokenWatch(online, {
      signedOut: () => {
        this.loads.cancel();
        this.state.set({ nickname: null, sponsor: false });
      },
      signedIn: (_, changed) => {
        const stored = this.deps.storage.get(API_NICKNAME_KEY)?.trim() ?? "";
        this.state.set({ nickname: stored, sponsor: changed ? false : this.state.get().sponsor });
        void this.loads.now();
      },
    });
  }

  mount(): Unlisten {
    const off = this.watch.mount(this.deps.page);
    return () => {
      off();
      this.loads.cancel();
    };
  }

  private async load(current: () => boolean): Promise<void> {
    const token = this.watch.token;
    if (!token) return;
    try {
      const user = await fetchMe(this.online.api, token);
      if (!current() || this.watch.token !== token) return;
      rememberNickname(this.deps.storage, user);
      const nickname = typeof user?.nickname === "string" ? user.nickname.trim() : this.state.get().nickname;
      this.state.set({ nickname, sponsor: user?.is_sponsor === true });
    } catch {
      // The stored name stays; the next sign-in signal asks again.
    }
  }
}
