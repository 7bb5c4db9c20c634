// The active account's identity and the saved accounts, with the account actions the title bar's
// switcher and the accounts screen share; the browser sign-ins and the nickname upkeep are in
// their own files and act on the same state.
import { errorText } from "../bridge/core";
import type { LauncherAccountSummary } from "../bridge/records";
import { displayName, EMPTY_IDENTITY, identityFrom, type AccountIdentity } from "./account-identity";
import { newAccountName, NicknameUpkeep } from "./accounts-nickname";
import { BrowserSignIns } from "./accounts-sign-in";
import type { Deps } from "./deps";
import { reasonOf } from "./failure";
import { Store } from "./store";

export { EMPTY_IDENTITY, identityFrom, displayName, authorised, appearanceOf } from "./account-identity";
export type { AccountIdentity } from "./account-identity";

export interface SignInState {
  busy: boolean;
  // The sign-in address while the browser sign-in waits.
  url: string | null;
}

export interface AccountsState {
  identity: AccountIdentity;
  list: LauncherAccountSummary[];
  // The text of the accounts screen's nickname editor.
  editedNickname: string;
  // The nickname editor opens by itself when the accounts screen shows it (a refused launch's
  // offer to rename).
  renameRequested: boolean;
  adding: boolean;
  microsoft: SignInState;
  ely: SignInState;
}

export function activeAccount(state: Pick<AccountsState, "list">): LauncherAccountSummary | undefined {
  return state.list.find((a) => a.is_active);
}

export function activeLabel(state: Pick<AccountsState, "list" | "identity">): string {
  return activeAccount(state)?.label || displayName(state.identity) || "—";
}

export function activeKind(state: Pick<AccountsState, "list">): LauncherAccountSummary["kind"] {
  return activeAccount(state)?.kind ?? "offline";
}

export interface AccountHooks {
  notify(kind: "success" | "error" | "info", message: string, detail?: string): void;
  text(key: string, values?: Record<string, unknown>): string;
  language(): string;
  openUrl(url: string): Promise<void>;
  playSound(url: string, volume: number): void;
}

const IDLE: SignInState = { busy: false, url: null };

export class Accounts {
  readonly state = new Store<AccountsState>({
    identity: EMPTY_IDENTITY,
    list: [],
    editedNickname: "",
    renameRequested: false,
    adding: false,
    microsoft: IDLE,
    ely: IDLE,
  });
  readonly nickname: NicknameUpkeep;
  readonly signIns: BrowserSignIns;

  constructor(
    private readonly deps: Deps,
    private readonly hooks: AccountHooks,
  ) {
    this.nickname = new NicknameUpkeep(deps, this.state, { ...hooks, reload: () => this.reload(), reloadList: () => this.reloadList() });
    this.signIns = new BrowserSignIns(deps, this.state, {
      ...hooks,
      reload: () => this.reload(),
      reloadList: () => this.reloadList(),
      identityArrived: (identity) => this.setIdentity(identity),
    });
  }

  async reload(): Promise<void> {
    const [list, identity] = await Promise.all([this.fetchList(), this.fetchIdentity()]);
    this.apply({ list, identity });
  }

  async reloadList(): Promise<void> {
    this.apply({ list: await this.fetchList() });
  }

  async reloadIdentity(): Promise<void> {
    this.setIdentity(await this.fetchIdentity());
  }

  setIdentity(identity: AccountIdentity): void {
    this.apply({ identity });
  }

  // Launch saves the nickname so an edited name is used; a blank one (identity not loaded yet)
  // would overwrite the account's name with "", so it is not sent.
  async saveNicknameForLaunch(): Promise<void> {
    const nickname = this.state.get().identity.nickname;
    if (!nickname.trim() || !this.nickname.sendable(nickname)) return;
    await this.deps.call("set_profile", { nickname });
  }

  requestRename(): void {
    this.state.update({ renameRequested: true });
  }

  async switchTo(accountId: string): Promise<boolean> {
    return this.act(() => this.deps.call("switch_launcher_account", { accountId }), "success", "app.accounts.toast.switched");
  }

  async remove(accountId: string): Promise<boolean> {
    return this.act(() => this.deps.call("remove_launcher_account", { accountId }), "info", "app.accounts.toast.removed");
  }

  async add(): Promise<boolean> {
    if (this.state.get().adding) return false;
    this.state.update({ adding: true });
    try {
      const nickname = newAccountName(this.hooks.text("app.accounts.newAccountNameBase"), this.state.get().list.length + 1);
      return await this.act(() => this.deps.call("add_launcher_account", { nickname }), "success", "app.accounts.toast.added");
    } finally {
      this.state.update({ adding: false });
    }
  }

  // The active account has no name at all (the one a fresh home starts with): it takes the name a
  // new account gets, so the title bar, the list and the game show one name for it.
  async nameUnnamed(): Promise<void> {
    const { list, identity } = this.state.get();
    const active = activeAccount({ list });
    if (!active || active.kind !== "offline" || active.label !== "—" || displayName(identity) !== "") return;
    const nickname = newAccountName(this.hooks.text("app.accounts.newAccountNameBase"), list.length);
    try {
      await this.deps.call("set_profile", { nickname });
    } catch (error) {
      this.deps.log("Не удалось назвать аккаунт:", error);
      return;
    }
    await this.reload();
  }

  async elyLogout(): Promise<boolean> {
    return this.act(() => this.deps.call("ely_logout"), "info", "app.accounts.toast.elyLoggedOut", "app.accounts.toast.elyLogoutFailed");
  }

  async msLogout(): Promise<boolean> {
    return this.act(() => this.deps.call("ms_logout"), "info", "app.accounts.toast.msLoggedOut", "app.accounts.toast.msLogoutFailed");
  }

  dispose(): void {
    this.nickname.dispose();
    this.signIns.dispose();
  }

  private fetchList(): Promise<LauncherAccountSummary[]> {
    return this.deps
      .call("list_launcher_accounts")
      .then((list) => (Array.isArray(list) ? list : []))
      .catch(() => []);
  }

  private fetchIdentity(): Promise<AccountIdentity> {
    return this.deps
      .call("get_profile")
      .then(identityFrom)
      .catch(() => EMPTY_IDENTITY);
  }

  // A change of the active account starts the nickname editor from that account's name.
  private apply(patch: Partial<Pick<AccountsState, "list" | "identity">>): void {
    const before = this.state.get();
    const next = { ...before, ...patch };
    const switched = activeAccount(next)?.id !== activeAccount(before)?.id;
    this.state.set(next);
    if (patch.identity) this.nickname.loaded(patch.identity.nickname);
    if (switched) this.nickname.accountChanged();
  }

  private async act(run: () => Promise<unknown>, kind: "success" | "info", key: string, failureKey?: string): Promise<boolean> {
    try {
      await run();
    } catch (error) {
      // A failure worded by the page keeps the native reason beneath it.
      if (failureKey) this.hooks.notify("error", this.hooks.text(failureKey), reasonOf(error));
      else this.hooks.notify("error", errorText(error));
      return false;
    }
    this.hooks.notify(kind, this.hooks.text(key));
    await this.reload();
    return true;
  }
}
