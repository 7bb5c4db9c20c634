// The platform account panel's state and actions: login, registration with the e-mail code,
// Discord, and for a signed-in user the nickname, logout, deletion and identity links.
import { errorText } from "../../bridge/core";
import type { ProfileView } from "../../bridge/records";
import { deleteAccount, fetchEmailVerificationStatus, fetchMe, linkIdentity, loginAndPersist, logoutAccount, registerAndPersist, rememberNickname, sendEmailVerificationCode, updateNickname, type IdentityProvider, type UserRecord } from "../../api/account";
import { mapAuthErrorMessage, type AuthContext } from "../../api/auth-messages";
import { onAuthChange } from "../../api/auth-watch";
import { EXPIRY_MARGIN_MS } from "../../api/client";
import { fetchDiscordAuthStatus } from "../../api/discord";
import { ApiError } from "../../api/errors";
import { tokenExpiry } from "../../api/jwt";
import type { Online } from "../../api/online";

import type { Deps, Unlisten } from "../deps";
import type { NotificationKind } from "../notifications";
import { Store } from "../store";

export type PanelMode = "login" | "signup";
export type SignupStep = "form" | "verify";
export const MIN_PASSWORD = 8;
export const MIN_NICKNAME = 3;
export const CODE_LENGTH = 6;

// The active Minecraft account as the accounts screen hands it to the panel.
export interface ActiveAccount {
  nickname: string;
  ely_username: string | null;
  ely_uuid: string | null;
  mc_username: string | null;
  mc_uuid: string | null;
}

export interface PlatformPanelHooks {
  notify(kind: NotificationKind, message: string): void;
  t(key: string, values?: Record<string, unknown>): string;
  account(): ActiveAccount;
  signInMicrosoft(): void;
  signInEly(): void;
  // Brings the consent box into view, focused.
  showConsent(): void;
}

export interface PlatformPanelState {
  loaded: boolean;
  token: string | null;
  user: UserRecord | null;
  mode: PanelMode;
  step: SignupStep;
  login: string;
  password: string;
  email: string;
  nickname: string;
  code: string;
  codeSent: boolean;
  consent: boolean;
  consentHighlight: boolean;
  verificationRequired: boolean;
  discordEnabled: boolean;
  busy: string | null;
  newNickname: string;
  deleteOpen: boolean;
  deletePassword: string;
  linked: Record<IdentityProvider, boolean>;
}

const digits = (text: string) => text.replace(/\D/g, "").slice(0, CODE_LENGTH);

// A token that expires within the margin, or whose expiry is unknown, is refreshed first.
export function needsRefresh(token: string, now: number): boolean {
  const expiry = tokenExpiry(token);
  return expiry === null || expiry <= now + EXPIRY_MARGIN_MS;
}

export class PlatformPanelStore {
  readonly state: Store<PlatformPanelState>;

  constructor(
    private readonly online: Online,
    private readonly deps: Pick<Deps, "call" | "storage" | "page" | "clock">,
    private readonly hooks: PlatformPanelHooks,
  ) {
    this.state = new Store<PlatformPanelState>({
      loaded: false,
      token: null,
      user: null,
      mode: "login",
      step: "form",
      login: "",
      password: "",
      email: "",
      nickname: "",
      code: "",
      codeSent: false,
      consent: false,
      consentHighlight: false,
      verificationRequired: false,
      discordEnabled: false,
      busy: null,
      newNickname: "",
      deleteOpen: false,
      deletePassword: "",
      linked: { minecraft: false, ely: false },
    });
  }

  mount(): Unlisten {
    const api = this.online.api;
    fetchEmailVerificationStatus(api)
      .then((a) => this.state.update({ verificationRequired: a?.required === true }))
      .catch(() => this.state.update({ verificationRequired: false }));
    fetchDiscordAuthStatus(api)
      .then((a) => this.state.update({ discordEnabled: a?.enabled === true }))
      .catch(() => this.state.update({ discordEnabled: false }));
    const off = onAuthChange(this.deps.page, () => void this.watchToken());
    void this.watchToken();
    return off;
  }

  private async watchToken(): Promise<void> {
    const tokens = this.online.tokens;
    if (!tokens.loaded()) return;
    const token = tokens.access();
    if (token === this.state.get().token && this.state.get().loaded) return;
    this.state.update({ loaded: true, token, user: token ? this.state.get().user : null });
    if (!token) return;
    void this.watchExpiry(token);
    try {
      const user = await fetchMe(this.online.api);
      this.state.update({ user, newNickname: user?.nickname ?? "", token: tokens.access() });
      rememberNickname(this.deps.storage, user);
    } catch {
      if (!tokens.access()) this.state.update({ token: null, user: null });
    }
  }

  private async watchExpiry(token: string): Promise<void> {
    if (!needsRefresh(token, this.deps.clock.now())) return;
    const fresh = await this.online.api.ensureValidAccessToken();
    // A refresh that failed in transport keeps the user: only a gone token signs the panel out.
    if (fresh) this.state.update({ token: fresh });
    else if (!this.online.tokens.access()) this.state.update({ token: null, user: null });
  }

  set = (patch: Partial<PlatformPanelState>) => this.state.update(patch);
  setCode = (text: string) => this.state.update({ code: digits(text) });

  setMode(mode: PanelMode): void {
    this.state.update({ mode, code: "", codeSent: false, step: "form", consent: false, consentHighlight: false });
  }

  private warn(key: string): void {
    this.hooks.notify("warning", this.hooks.t(key));
  }

  private failed(error: unknown, context: AuthContext): void {
    this.hooks.notify("error", mapAuthErrorMessage(errorText(error), context, this.hooks.t));
  }

  private async busy(name: string, run: () => Promise<void>): Promise<void> {
    if (this.state.get().busy) return;
    this.state.update({ busy: name });
    try {
      await run();
    } finally {
      this.state.update({ busy: null });
    }
  }

  submitLogin(): Promise<void> {
    const s = this.state.get();
    const login = s.login.trim();
    if (!login) return Promise.resolve(this.warn("platform.enterNicknameOrEmail"));
    if (!s.password) return Promise.resolve(this.warn("platform.toast.enterPassword"));
    if (s.password.length < MIN_PASSWORD) return Promise.resolve(this.warn("platform.toast.passwordTooShort"));
    return this.busy("login", async () => {
      try {
        await loginAndPersist(this.online.api, this.deps.storage, { login, password: s.password });
        this.state.update({ password: "" });
        this.hooks.notify("success", this.hooks.t("platform.toast.signedIn"));
      } catch (error) {
        this.failed(error, "login");
      }
    });
  }

  private refuseWithoutConsent(): boolean {
    if (this.state.get().consent) return false;
    this.state.update({ consentHighlight: true });
    this.hooks.showConsent();
    this.warn("platform.toast.acceptPrivacy");
    return true;
  }

  // The sign-up checks, in order; the first that fails warns and answers false.
  private signupChecked(): boolean {
    const s = this.state.get();
    const email = s.email.trim();
    if (!email || !email.includes("@")) return (this.warn("platform.toast.enterEmailSignup"), false);
    if (!s.nickname.trim()) return (this.warn("platform.toast.enterSignupNickname"), false);
    if (!s.password) return (this.warn("platform.toast.enterPassword"), false);
    if (s.password.length < MIN_PASSWORD) return (this.warn("platform.toast.passwordTooShort"), false);
    return !this.refuseWithoutConsent();
  }

  submitSignup(): Promise<void> {
    if (!this.signupChecked()) return Promise.resolve();
    if (!this.state.get().verificationRequired) return this.register();
    return this.sendCode(true);
  }

  sendCode(openStep = false): Promise<void> {
    const email = this.state.get().email.trim();
    return this.busy("code", async () => {
      try {
        await sendEmailVerificationCode(this.online.api, email);
        this.state.update(openStep ? { code: "", step: "verify", codeSent: true } : { codeSent: true });
        this.hooks.notify("success", this.hooks.t("platform.toast.verificationCodeSent"));
      } catch (error) {
        this.failed(error, "signup");
      }
    });
  }

  register(): Promise<void> {
    if (!this.signupChecked()) return Promise.resolve();
    const s = this.state.get();
    const code = s.code.trim();
    if (s.verificationRequired && code.length !== CODE_LENGTH) return Promise.resolve(this.warn("platform.toast.enterVerificationCode"));
    return this.busy("register", async () => {
      try {
        await registerAndPersist(this.online.api, this.deps.storage, {
          nickname: s.nickname.trim(),
          email: s.email.trim(),
          password: s.password,
          ...(s.verificationRequired ? { verification_code: code } : {}),
        });
        this.state.update({ step: "form", password: "", code: "" });
        this.hooks.notify("success", this.hooks.t("platform.toast.accountCreated"));
      } catch (error) {
        this.failed(error, "signup");
      }
    });
  }

  backToForm(): void {
    this.state.update({ step: "form", code: "" });
  }

  discord(): Promise<void> {
    const mode = this.state.get().mode;
    if (mode === "signup" && this.refuseWithoutConsent()) return Promise.resolve();
    return this.busy("discord", async () => {
      try {
        const { isNewUser } = await this.online.discord.loginWithDiscordAndPersist();
        this.hooks.notify("success", this.hooks.t(isNewUser ? "platform.toast.accountCreated" : "platform.toast.signedIn"));
      } catch (error) {
        this.failed(error, mode);
      }
    });
  }

  changeNickname(): Promise<void> {
    const s = this.state.get();
    if (!s.token) return Promise.resolve(this.warn("platform.toast.signInFirst"));
    const nickname = s.newNickname.trim();
    if (!nickname) return Promise.resolve(this.warn("platform.toast.enterNewNickname"));
    if (nickname.length < MIN_NICKNAME) return Promise.resolve(this.warn("platform.toast.nicknameTooShort"));
    if (nickname === s.user?.nickname) return Promise.resolve(this.hooks.notify("info", this.hooks.t("platform.toast.nicknameAlreadySet")));
    return this.busy("nickname", async () => {
      try {
        const user = await updateNickname(this.online.api, nickname, s.token);
        const next = user && typeof user.nickname === "string" ? user : { ...s.user, nickname };
        this.state.update({ user: next, newNickname: next.nickname ?? nickname });
        rememberNickname(this.deps.storage, next);
        this.hooks.notify("success", this.hooks.t("platform.toast.nicknameUpdated"));
      } catch (error) {
        this.failed(error, "login");
      }
    });
  }

  logout(): Promise<void> {
    return this.busy("logout", async () => {
      await logoutAccount(this.online.api, this.state.get().token);
      this.signedOut();
      this.hooks.notify("info", this.hooks.t("platform.toast.loggedOut"));
    });
  }

  private signedOut(): void {
    this.state.update({ token: null, user: null, deleteOpen: false, deletePassword: "" });
  }

  deleteAccount(): Promise<void> {
    const { deletePassword, token } = this.state.get();
    if (!deletePassword) return Promise.resolve(this.warn("platform.toast.enterPassword"));
    if (deletePassword.length < MIN_PASSWORD) return Promise.resolve(this.warn("platform.toast.passwordTooShort"));
    return this.busy("delete", async () => {
      try {
        await deleteAccount(this.online.api, deletePassword, token);
        this.signedOut();
        this.hooks.notify("success", this.hooks.t("platform.toast.accountDeleted"));
      } catch (error) {
        if (error instanceof ApiError && error.status === 401) this.hooks.notify("error", this.hooks.t("platform.errors.invalidPassword"));
        else this.failed(error, "delete");
      }
    });
  }

  // Links the active Minecraft or Ely.by account. The native side sends the link with the
  // account's own token, which never reaches the page; the page only asks whether there is one.
  link(provider: IdentityProvider): Promise<void> {
    if (!this.state.get().token) return Promise.resolve(this.warn("platform.toast.signInFirst"));
    const account = this.hooks.account();
    const id = (provider === "minecraft" ? account.mc_uuid : account.ely_uuid)?.trim();
    const signInFirst = () => {
      if (provider === "minecraft") this.hooks.signInMicrosoft();
      else this.hooks.signInEly();
      this.hooks.notify("info", this.hooks.t(provider === "minecraft" ? "platform.toast.signInMicrosoftThenLink" : "platform.toast.signInElyThenLink"));
    };
    if (!id) return Promise.resolve(signInFirst());
    return this.busy(`link:${provider}`, async () => {
      try {
        const profile = (await this.deps.call("get_profile")) as ProfileView | null;
        if (!(provider === "minecraft" ? profile?.has_mc_access_token : profile?.has_ely_access_token)) return signInFirst();
        await linkIdentity(this.online.api, this.deps.call, provider);
        this.state.update({ linked: { ...this.state.get().linked, [provider]: true } });
        this.hooks.notify("success", this.hooks.t(provider === "minecraft" ? "platform.toast.minecraftLinked" : "platform.toast.elyLinked"));
      } catch (error) {
        if (error instanceof ApiError && error.status === 401) {
          await logoutAccount(this.online.api, this.state.get().token);
          this.signedOut();
          this.hooks.notify("warning", this.hooks.t("platform.toast.sessionExpired"));
        } else if (errorText(error).toLowerCase().includes("already linked")) {
          this.hooks.notify("error", this.hooks.t("platform.errors.identityAlreadyLinked", { provider: provider === "minecraft" ? "Minecraft" : "Ely.by" }));
        } else {
          this.hooks.notify("error", errorText(error));
        }
      }
    });
  }
}
