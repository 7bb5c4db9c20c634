// The Microsoft and Ely.by sign-ins in the system browser: the native side answers the sign-in
// address and later announces the saved account by event. Both buttons wait while either runs.
import { errorText } from "../bridge/core";
import type { ProfileIdentityFields } from "../bridge/records";
import { identityFrom, type AccountIdentity } from "./account-identity";
import type { AccountsState, SignInState } from "./accounts";
import type { Deps, Unlisten } from "./deps";
import type { Store } from "./store";

// The native Microsoft listener gives up after 300 s and says nothing: the page stops waiting
// then. A completion that still arrives later is taken.
export const MS_SIGN_IN_WAIT_MS = 300_000;

export interface SignInHooks {
  notify(kind: "success" | "error" | "info", message: string): void;
  text(key: string): string;
  language(): string;
  openUrl(url: string): Promise<void>;
  reload(): Promise<void>;
  reloadList(): Promise<void>;
  identityArrived(identity: AccountIdentity): void;
}

type Provider = "microsoft" | "ely";

export class BrowserSignIns {
  private readonly subscriptions: Record<Provider, Unlisten[]> = { microsoft: [], ely: [] };
  private msTimer: number | null = null;
  private disposed = false;

  constructor(
    private readonly deps: Deps,
    private readonly state: Store<AccountsState>,
    private readonly hooks: SignInHooks,
  ) {}

  busy(): boolean {
    const s = this.state.get();
    return s.microsoft.busy || s.ely.busy;
  }

  async startMicrosoft(): Promise<void> {
    if (this.busy()) return;
    this.release("microsoft");
    this.mark("microsoft", { busy: true, url: null });
    await this.subscribe("microsoft", "ms-login-complete", () => {
      this.end("microsoft");
      this.hooks.notify("success", this.hooks.text("app.accounts.toast.msLoggedIn"));
      void this.hooks.reload();
    });
    let url: string;
    try {
      url = await this.deps.call("start_ms_oauth", { language: this.hooks.language() });
    } catch {
      this.end("microsoft");
      this.hooks.notify("error", this.hooks.text("app.accounts.toast.msLoginFailed"));
      return;
    }
    if (!(await this.open("microsoft", url, "Не удалось открыть браузер для Microsoft OAuth:", "app.accounts.toast.msOpenBrowserFailed"))) return;
    this.msTimer = this.deps.clock.setTimeout(() => {
      this.msTimer = null;
      if (!this.state.get().microsoft.busy) return;
      this.mark("microsoft", { busy: false, url: null });
      this.hooks.notify("error", this.hooks.text("app.accounts.toast.msLoginFailed"));
    }, MS_SIGN_IN_WAIT_MS);
  }

  async startEly(): Promise<void> {
    if (this.busy()) return;
    this.release("ely");
    this.mark("ely", { busy: true, url: null });
    await this.subscribe("ely", "ely-login-complete", (payload) => {
      this.end("ely");
      this.hooks.identityArrived(identityFrom(payload as ProfileIdentityFields));
      void this.hooks.reloadList();
    });
    await this.subscribe("ely", "ely-login-failed", (payload) => {
      this.end("ely");
      this.hooks.notify("error", typeof payload === "string" ? payload : errorText(payload));
    });
    let url: string;
    try {
      url = await this.deps.call("start_ely_oauth");
    } catch (error) {
      this.end("ely");
      this.hooks.notify("error", errorText(error));
      return;
    }
    await this.open("ely", url, "Не удалось открыть браузер для Ely.by OAuth:", "app.accounts.toast.elyOpenBrowserFailed");
  }

  dispose(): void {
    this.disposed = true;
    this.release("microsoft");
    this.release("ely");
  }

  // The address goes to the box and the browser; false when the sign-in ended instead.
  private async open(provider: Provider, url: string, diagnostic: string, failureKey: string): Promise<boolean> {
    if (!this.state.get()[provider].busy) return false;
    this.mark(provider, { busy: true, url });
    try {
      await this.hooks.openUrl(url);
      return true;
    } catch (error) {
      this.deps.log(diagnostic, error);
      this.end(provider);
      this.hooks.notify("error", this.hooks.text(failureKey));
      return false;
    }
  }

  // The sign-in is over: its subscriptions go, its box and busy mark too.
  private end(provider: Provider): void {
    this.release(provider);
    this.mark(provider, { busy: false, url: null });
  }

  private mark(provider: Provider, value: SignInState): void {
    this.state.update({ [provider]: value });
  }

  private release(provider: Provider): void {
    for (const off of this.subscriptions[provider].splice(0)) off();
    if (provider === "microsoft" && this.msTimer !== null) {
      this.deps.clock.clearTimeout(this.msTimer);
      this.msTimer = null;
    }
  }

  // The payload carries the saved profile with its tokens: it is handed on, never logged.
  private async subscribe(provider: Provider, event: string, handler: (payload: unknown) => void): Promise<void> {
    try {
      const off = await this.deps.events.listen<unknown>(event, handler);
      if (this.disposed) off();
      else this.subscriptions[provider].push(off);
    } catch {
      // Without the event the sign-in still ends: by the Microsoft wait, or by a new attempt.
    }
  }
}
