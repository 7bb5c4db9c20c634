// The Microsoft and Ely.by sign-ins in the system browser: the native side answers the sign-in
// address and later announces the saved account by event. Both buttons wait while either runs.
// Each start names who hears the outcome: the title bar and the accounts screen by notification
// (the default), onboarding in its step's own boxes.
import type { ProfileView } from "../bridge/records";
import { identityFrom, type AccountIdentity } from "./account-identity";
import type { AccountsState, SignInState } from "./accounts";
import type { Deps, Unlisten } from "./deps";
import { reasonOf } from "./failure";
import type { Store } from "./store";

// The native Microsoft listener gives up after 300 s and says so by "ms-login-failed"; should
// that word not come, the page stops waiting then all the same. A completion that still arrives
// later is taken.
export const MS_SIGN_IN_WAIT_MS = 300_000;

export type SignInProvider = "microsoft" | "ely";

// Why a sign-in ended without an account: its start command failed, the browser did not open,
// the native side reported a failure with its reason, or the Microsoft wait ran out.
export type SignInFailure = { stage: "command" | "browser" | "event" | "timeout"; error: unknown };

export interface SignInReport {
  // The account is saved and the identity is being read again.
  completed(provider: SignInProvider): void;
  failed(provider: SignInProvider, failure: SignInFailure): void;
}

export interface SignInHooks {
  // `detail`, beneath the message, is the native side's reason as it came.
  notify(kind: "success" | "error" | "info", message: string, detail?: string): void;
  text(key: string, values?: Record<string, unknown>): string;
  language(): string;
  openUrl(url: string): Promise<void>;
  reload(): Promise<void>;
  reloadList(): Promise<void>;
  identityArrived(identity: AccountIdentity): void;
}

// What "ms-login-failed" carries: why, as a word of the native side, and its own message.
interface MsLoginFailure {
  reason: string;
  message: string;
}

const MS_FAILURE_KEYS: Record<string, string> = {
  declined: "app.accounts.msFailure.declined",
  no_minecraft: "app.accounts.msFailure.noMinecraft",
  timed_out: "app.accounts.msFailure.timedOut",
};

const BROWSER_DIAGNOSTIC: Record<SignInProvider, string> = {
  microsoft: "Не удалось открыть браузер для Microsoft OAuth:",
  ely: "Не удалось открыть браузер для Ely.by OAuth:",
};

export class BrowserSignIns {
  private readonly subscriptions: Record<SignInProvider, Unlisten[]> = { microsoft: [], ely: [] };
  private readonly reports: Record<SignInProvider, SignInReport | null> = { microsoft: null, ely: null };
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

  // The title bar's and the accounts screen's outcome: notifications.
  readonly notifications: SignInReport = {
    completed: (provider) => {
      if (provider === "microsoft") this.hooks.notify("success", this.hooks.text("app.accounts.toast.msLoggedIn"));
    },
    failed: (provider, { stage, error }) => {
      if (provider === "microsoft") {
        if (stage === "event") this.hooks.notify("error", this.hooks.text("app.accounts.toast.msLoginFailed"), reasonOf(error));
        else this.hooks.notify("error", this.hooks.text(stage === "browser" ? "app.accounts.toast.msOpenBrowserFailed" : "app.accounts.toast.msLoginFailed"));
      } else if (stage === "browser") {
        this.hooks.notify("error", this.hooks.text("app.accounts.toast.elyOpenBrowserFailed"));
      } else {
        this.hooks.notify("error", this.hooks.text("app.accounts.toast.elyLoginFailed"), reasonOf(error));
      }
    },
  };

  async startMicrosoft(report: SignInReport = this.notifications): Promise<void> {
    if (this.busy()) return;
    this.begin("microsoft", report);
    await this.subscribe("microsoft", "ms-login-complete", () => {
      const done = this.reports.microsoft;
      this.end("microsoft");
      void this.hooks.reload();
      done?.completed("microsoft");
    });
    await this.subscribe("microsoft", "ms-login-failed", (payload) => {
      // Past the page's own deadline the failure has been told already.
      if (this.state.get().microsoft.busy) this.fail("microsoft", { stage: "event", error: this.microsoftFailureText(payload) });
    });
    let url: string;
    try {
      url = await this.deps.call("start_ms_oauth", { language: this.hooks.language() });
    } catch (error) {
      this.fail("microsoft", { stage: "command", error });
      return;
    }
    if (!(await this.open("microsoft", url))) return;
    this.msTimer = this.deps.clock.setTimeout(() => {
      this.msTimer = null;
      if (!this.state.get().microsoft.busy) return;
      // The subscription stays: a completion after the deadline is still taken.
      this.mark("microsoft", { busy: false, url: null });
      this.reports.microsoft?.failed("microsoft", { stage: "timeout", error: null });
    }, MS_SIGN_IN_WAIT_MS);
  }

  async startEly(report: SignInReport = this.notifications): Promise<void> {
    if (this.busy()) return;
    this.begin("ely", report);
    await this.subscribe("ely", "ely-login-complete", (payload) => {
      const done = this.reports.ely;
      this.end("ely");
      this.hooks.identityArrived(identityFrom(payload as ProfileView));
      void this.hooks.reloadList();
      done?.completed("ely");
    });
    await this.subscribe("ely", "ely-login-failed", (payload) => this.fail("ely", { stage: "event", error: payload }));
    let url: string;
    try {
      url = await this.deps.call("start_ely_oauth");
    } catch (error) {
      this.fail("ely", { stage: "command", error });
      return;
    }
    await this.open("ely", url);
  }

  // The user left the waiting sign-in (onboarding's back and skip): nothing is reported.
  cancel(provider: SignInProvider): void {
    this.end(provider);
  }

  dispose(): void {
    this.disposed = true;
    this.release("microsoft");
    this.release("ely");
  }

  private begin(provider: SignInProvider, report: SignInReport): void {
    this.release(provider);
    this.reports[provider] = report;
    this.mark(provider, { busy: true, url: null });
  }

  // The address goes to the box and the browser; false when the sign-in ended instead.
  private async open(provider: SignInProvider, url: string): Promise<boolean> {
    if (!this.state.get()[provider].busy) return false;
    this.mark(provider, { busy: true, url });
    try {
      await this.hooks.openUrl(url);
      return true;
    } catch (error) {
      this.deps.log(BROWSER_DIAGNOSTIC[provider], error);
      this.fail(provider, { stage: "browser", error });
      return false;
    }
  }

  private fail(provider: SignInProvider, failure: SignInFailure): void {
    const report = this.reports[provider];
    this.end(provider);
    report?.failed(provider, failure);
  }

  // The sign-in is over: its subscriptions go, its box and busy mark too.
  private end(provider: SignInProvider): void {
    this.release(provider);
    this.reports[provider] = null;
    this.mark(provider, { busy: false, url: null });
  }

  private mark(provider: SignInProvider, value: SignInState): void {
    this.state.update({ [provider]: value });
  }

  private release(provider: SignInProvider): void {
    for (const off of this.subscriptions[provider].splice(0)) off();
    if (provider === "microsoft" && this.msTimer !== null) {
      this.deps.clock.clearTimeout(this.msTimer);
      this.msTimer = null;
    }
  }

  // The ends of a Microsoft sign-in the page says in its own words; any other in the native one.
  private microsoftFailureText(payload: unknown): string {
    const { reason, message } = (payload ?? {}) as Partial<MsLoginFailure>;
    const key = reason ? MS_FAILURE_KEYS[reason] : undefined;
    return key ? this.hooks.text(key) : typeof message === "string" ? message : "";
  }

  // The payload carries the saved profile with its tokens: it is handed on, never logged.
  private async subscribe(provider: SignInProvider, event: string, handler: (payload: unknown) => void): Promise<void> {
    try {
      const off = await this.deps.events.listen<unknown>(event, handler);
      if (this.disposed) off();
      else this.subscriptions[provider].push(off);
    } catch {
      // Without the event the sign-in still ends: by the Microsoft wait, or by a new attempt.
    }
  }
}
