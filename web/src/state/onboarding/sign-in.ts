// Onboarding's two sign-in steps: Ely.by with a password or in the browser, Microsoft in the
// browser. Outcomes stay on the step (an error box or a success mark); the completion events are
// subscribed before a sign-in starts, and released on every outcome and when onboarding ends.
import { errorText } from "../../bridge/core";
import type { Deps, Unlisten } from "../deps";
import { Store } from "../store";

export interface ElyStepState {
  login: string;
  loading: boolean;
  error: string | null;
  success: boolean;
}

export interface MicrosoftStepState {
  loading: boolean;
  error: string | null;
  success: boolean;
  url: string | null;
}

export interface SignInHooks {
  t(key: string): string;
  language(): string;
  openUrl(url: string): Promise<void>;
  // A sign-in ended well: the identity is read again and the step moves on.
  signedIn(): void;
}

export class OnboardingSignIn {
  readonly ely = new Store<ElyStepState>({ login: "", loading: false, error: null, success: false });
  readonly microsoft = new Store<MicrosoftStepState>({ loading: false, error: null, success: false, url: null });
  private elySubscriptions: Unlisten[] = [];
  private msSubscriptions: Unlisten[] = [];
  private disposed = false;

  constructor(
    private readonly deps: Deps,
    private readonly hooks: SignInHooks,
  ) {}

  clearMarks(): void {
    this.ely.update({ error: null, success: false });
    this.microsoft.update({ error: null, success: false });
  }

  setLogin(login: string): void {
    this.ely.update({ login });
  }

  // The password is handed in from the field at the moment of the press and kept nowhere.
  async signInWithPassword(password: string): Promise<void> {
    const s = this.ely.get();
    const username = s.login.trim();
    if (!username || !password || s.loading || s.success) return;
    this.ely.update({ loading: true, error: null });
    try {
      await this.deps.call("ely_login_with_password", { username, password, totpToken: null });
    } catch (error) {
      this.ely.update({ loading: false, error: errorText(error) || this.hooks.t("onboarding.ely.errorGeneric") });
      return;
    }
    this.ely.update({ loading: false, success: true });
    this.hooks.signedIn();
  }

  async signInWithElyBrowser(): Promise<void> {
    const s = this.ely.get();
    if (s.loading || s.success) return;
    this.ely.update({ loading: true, error: null });
    this.releaseEly();
    const fail = (error: unknown) => {
      this.releaseEly();
      this.ely.update({ loading: false, error: errorText(error) || this.hooks.t("onboarding.ely.errorGeneric") });
    };
    await this.subscribe(this.elySubscriptions, "ely-login-complete", () => {
      this.releaseEly();
      this.ely.update({ loading: false, success: true });
      this.hooks.signedIn();
    });
    await this.subscribe(this.elySubscriptions, "ely-login-failed", (payload) => fail(typeof payload === "string" ? payload : ""));
    try {
      const url = await this.deps.call("start_ely_oauth");
      await this.hooks.openUrl(url);
    } catch (error) {
      fail(error);
    }
  }

  async signInWithMicrosoft(): Promise<void> {
    const s = this.microsoft.get();
    if (s.loading) return;
    this.microsoft.update({ loading: true, error: null, success: false, url: null });
    this.releaseMicrosoft();
    await this.subscribe(this.msSubscriptions, "ms-login-complete", () => {
      this.releaseMicrosoft();
      this.microsoft.update({ loading: false, url: null, success: true });
      this.hooks.signedIn();
    });
    try {
      const url = await this.deps.call("start_ms_oauth", { language: this.hooks.language() });
      if (this.microsoft.get().loading) this.microsoft.update({ url });
      await this.hooks.openUrl(url);
    } catch (error) {
      this.releaseMicrosoft();
      this.microsoft.update({ loading: false, url: null, error: errorText(error) || this.hooks.t("onboarding.microsoft.errorGeneric") });
    }
  }

  // Back from the Microsoft step: the wait for the browser ends.
  leaveMicrosoft(): void {
    this.releaseMicrosoft();
    this.microsoft.update({ loading: false, url: null });
  }

  dispose(): void {
    this.disposed = true;
    this.releaseEly();
    this.releaseMicrosoft();
  }

  private releaseEly(): void {
    for (const off of this.elySubscriptions.splice(0)) off();
  }

  private releaseMicrosoft(): void {
    for (const off of this.msSubscriptions.splice(0)) off();
  }

  // The payloads carry the saved account with its tokens: they are never kept or logged here.
  private async subscribe(into: Unlisten[], event: string, handler: (payload: unknown) => void): Promise<void> {
    try {
      const off = await this.deps.events.listen<unknown>(event, handler);
      if (this.disposed) off();
      else into.push(off);
    } catch {
      // Without the event the step waits until the user goes back or skips.
    }
  }
}
