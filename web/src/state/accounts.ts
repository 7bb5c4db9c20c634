// The active account's identity and the saved accounts, with the title bar's account actions.
import { errorText } from "../bridge/core";
import type { LauncherAccountSummary, ProfileIdentityFields } from "../bridge/records";
import type { Deps } from "./deps";
import { Store } from "./store";

// Only identity fields are kept: tokens that come with `get_profile` are dropped on arrival.
export interface AccountIdentity {
  nickname: string;
  ely_username: string | null;
  ely_uuid: string | null;
  mc_uuid: string | null;
  mc_username: string | null;
  microsoftLinked: boolean;
}

export const EMPTY_IDENTITY: AccountIdentity = {
  nickname: "",
  ely_username: null,
  ely_uuid: null,
  mc_uuid: null,
  mc_username: null,
  microsoftLinked: false,
};

const text = (v: unknown): string | null => (typeof v === "string" ? v : null);

export function identityFrom(profile: ProfileIdentityFields | null | undefined): AccountIdentity {
  if (!profile || typeof profile !== "object") return EMPTY_IDENTITY;
  return {
    nickname: text(profile.nickname) ?? "",
    ely_username: text(profile.ely_username),
    ely_uuid: text(profile.ely_uuid),
    mc_uuid: text(profile.mc_uuid),
    mc_username: text(profile.mc_username),
    microsoftLinked: typeof profile.ms_id_token === "string" && profile.ms_id_token !== "",
  };
}

export function displayName(identity: AccountIdentity): string {
  return identity.ely_username?.trim() || identity.mc_username?.trim() || identity.nickname.trim() || "";
}

export interface AccountsState {
  identity: AccountIdentity;
  list: LauncherAccountSummary[];
}

export function activeAccount(state: AccountsState): LauncherAccountSummary | undefined {
  return state.list.find((a) => a.is_active);
}

export function activeLabel(state: AccountsState): string {
  return activeAccount(state)?.label || displayName(state.identity) || "—";
}

export function activeKind(state: AccountsState): LauncherAccountSummary["kind"] {
  return activeAccount(state)?.kind ?? "offline";
}

export interface AccountHooks {
  notify(kind: "success" | "error" | "info", message: string): void;
  text(key: string): string;
}

export class Accounts {
  readonly state = new Store<AccountsState>({ identity: EMPTY_IDENTITY, list: [] });
  private adding = false;

  constructor(
    private readonly deps: Deps,
    private readonly hooks: AccountHooks,
  ) {}

  async reload(): Promise<void> {
    await Promise.all([this.reloadList(), this.reloadIdentity()]);
  }

  async reloadList(): Promise<void> {
    const list = await this.deps.call("list_launcher_accounts").catch(() => [] as LauncherAccountSummary[]);
    this.state.update({ list: Array.isArray(list) ? list : [] });
  }

  async reloadIdentity(): Promise<void> {
    const profile = await this.deps.call("get_profile").catch(() => null);
    this.state.update({ identity: identityFrom(profile) });
  }

  // Launch saves the nickname so an edited name is used; a blank one (identity not loaded yet)
  // would overwrite the account's name with "", so it is not sent.
  async saveNicknameForLaunch(): Promise<void> {
    const nickname = this.state.get().identity.nickname;
    if (!nickname.trim()) return;
    await this.deps.call("set_profile", { nickname });
  }

  async switchTo(accountId: string): Promise<boolean> {
    return this.act(() => this.deps.call("switch_launcher_account", { accountId }), "success", "app.accounts.toast.switched");
  }

  async remove(accountId: string): Promise<boolean> {
    return this.act(() => this.deps.call("remove_launcher_account", { accountId }), "info", "app.accounts.toast.removed");
  }

  async add(): Promise<boolean> {
    if (this.adding) return false;
    this.adding = true;
    try {
      const nickname = `${this.hooks.text("app.accounts.newAccountNameBase")} ${this.state.get().list.length + 1}`;
      return await this.act(() => this.deps.call("add_launcher_account", { nickname }), "success", "app.accounts.toast.added");
    } finally {
      this.adding = false;
    }
  }

  private async act(run: () => Promise<unknown>, kind: "success" | "info", key: string): Promise<boolean> {
    try {
      await run();
    } catch (error) {
      this.hooks.notify("error", errorText(error));
      return false;
    }
    this.hooks.notify(kind, this.hooks.text(key));
    await this.reload();
    return true;
  }
}
