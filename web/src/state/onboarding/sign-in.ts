// Onboarding's two sign-in steps: Ely.by with a password (and the one-time code of an account
// with two-factor protection, asked for once the native side wants it) or in the browser,
// Microsoft in the browser. The browser sign-ins are the accounts store's own (their waiting state and address
// are there); onboarding hears their outcome in its step's error box or success mark instead of
// a notification.
import { errorText } from "../../bridge/core";
import { type BrowserSignIns, type SignInFailure, type SignInProvider, type SignInReport } from "../accounts-sign-in";
import { reasonOf } from "../failure";
import type { Deps } from "../deps";
import { Store } from "../store";

export interface ElyStepState {
  login: string;
  // The password sign-in runs; the browser one's wait is the accounts store's.
  passwordBusy: boolean;
  // The account has two-factor protection: the step asks for the one-time code and sends it.
  needsCode: boolean;
  error: string | null;
  success: boolean;
}

// The native answer of a password sign-in whose account wants its one-time code as well.
export const SECOND_FACTOR_REQUIRED = "ELYBY_2FA_REQUIRED";

export interface MicrosoftStepState {
  error: string | null;
  success: boolean;
}

export interface SignInHooks {
  t(key: string): string;
  // A sign-in ended well: the identity is read again and the step moves on.
  signedIn(): void;
}

const GENERIC: Record<SignInProvider, string> = {
  ely: "onboarding.ely.errorGeneric",
  microsoft: "onboarding.microsoft.errorGeneric",
};

export class OnboardingSignIn {
  readonly ely = new Store<ElyStepState>({ login: "", passwordBusy: false, needsCode: false, error: null, success: false });
  readonly microsoft = new Store<MicrosoftStepState>({ error: null, success: false });
  // The browser sign-ins onboarding started and has not left yet.
  private readonly started = new Set<SignInProvider>();
  private readonly report: SignInReport = {
    completed: (provider) => {
      this.started.delete(provider);
      this.step(provider).update({ error: null, success: true });
      this.hooks.signedIn();
    },
    failed: (provider, failure) => {
      this.started.delete(provider);
      this.step(provider).update({ error: this.failureText(provider, failure) });
    },
  };

  constructor(
    private readonly deps: Deps,
    private readonly browser: BrowserSignIns,
    private readonly hooks: SignInHooks,
  ) {}

  clearMarks(): void {
    this.ely.update({ error: null, success: false });
    this.microsoft.update({ error: null, success: false });
  }

  // Another login is another account: whether it wants a code is not known yet.
  setLogin(login: string): void {
    this.ely.update({ login, needsCode: this.ely.get().needsCode && login.trim() === this.ely.get().login.trim() });
  }

  // The password and the one-time code are handed in from their fields at the moment of the
  // press and kept nowhere.
  async signInWithPassword(password: string, code = ""): Promise<void> {
    const s = this.ely.get();
    const username = s.login.trim();
    const totpToken = s.needsCode ? code.trim() : null;
    if (!username || !password || totpToken === "" || s.passwordBusy || s.success || this.browser.busy()) return;
    this.ely.update({ passwordBusy: true, error: null });
    try {
      await this.deps.call("ely_login_with_password", { username, password, totpToken });
    } catch (error) {
      const text = errorText(error);
      if (text === SECOND_FACTOR_REQUIRED) {
        // Asked again with a code sent: that code was not taken.
        this.ely.update({ passwordBusy: false, needsCode: true, error: s.needsCode ? this.hooks.t("onboarding.ely.totpWrong") : null });
        return;
      }
      this.ely.update({ passwordBusy: false, error: text || this.hooks.t(GENERIC.ely) });
      return;
    }
    this.ely.update({ passwordBusy: false, success: true });
    this.hooks.signedIn();
  }

  async signInWithElyBrowser(): Promise<void> {
    if (this.ely.get().success || this.ely.get().passwordBusy || this.browser.busy()) return;
    this.ely.update({ error: null });
    await this.start("ely");
  }

  async signInWithMicrosoft(): Promise<void> {
    if (this.browser.busy()) return;
    this.microsoft.update({ error: null, success: false });
    await this.start("microsoft");
  }

  // Back or skip from a step: its browser wait ends without a word.
  leave(provider: SignInProvider): void {
    if (this.started.delete(provider)) this.browser.cancel(provider);
  }

  dispose(): void {
    this.leave("ely");
    this.leave("microsoft");
  }

  private async start(provider: SignInProvider): Promise<void> {
    this.started.add(provider);
    await (provider === "ely" ? this.browser.startEly(this.report) : this.browser.startMicrosoft(this.report));
  }

  private step(provider: SignInProvider): { update(patch: { error?: string | null; success?: boolean }): void } {
    return provider === "ely" ? this.ely : this.microsoft;
  }

  private failureText(provider: SignInProvider, { error }: SignInFailure): string {
    return reasonOf(error) || this.hooks.t(GENERIC[provider]);
  }
}
