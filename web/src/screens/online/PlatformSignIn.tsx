// The signed-out platform panel: login, registration (with the e-mail code step) and Discord.
import { useEffect, useRef, type ReactNode, type RefObject } from "react";
import { useT } from "../../shell/launcher-context";
import { CODE_LENGTH, type PlatformPanelStore } from "../../state/online/platform-panel";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { Segmented } from "../../widgets/Segmented";
import { TextInput } from "../../widgets/TextInput";
import { PasswordField } from "./PasswordField";
import { PrivacyText } from "./PrivacyText";

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1.5">
      <span className="text-xs font-semibold text-white/60">{label}</span>
      {children}
    </label>
  );
}

function VerifyStep({ store }: { store: PlatformPanelStore }) {
  const t = useT();
  const s = useStore(store.state);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    const timer = window.setTimeout(() => input.current?.focus(), 50);
    return () => window.clearTimeout(timer);
  }, []);
  const complete = s.code.length === CODE_LENGTH;
  return (
    <div className="flex flex-col gap-3" data-testid="platform-verify">
      <div>
        <div className="ui-section">{t("platform.verificationStepLabel")}</div>
        <div className="ui-title mt-1">{t("platform.verificationTitle")}</div>
        <p className="ui-subtitle text-sm">{t("platform.verificationHint", { email: s.email.trim() })}</p>
      </div>
      <Field label={t("platform.verificationCodeLabel")}>
        <input
          ref={input}
          inputMode="numeric"
          autoComplete="one-time-code"
          value={s.code}
          placeholder={t("platform.enterVerificationCode")}
          onChange={(e) => store.setCode(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && complete && void store.register()}
          className="glass-control w-full px-3 py-2 text-center font-mono text-xl tracking-[0.5em] text-white outline-none placeholder:text-sm placeholder:tracking-normal placeholder:text-white/35"
          data-testid="platform-code"
        />
      </Field>
      <div className="flex justify-center gap-1.5" aria-hidden>
        {Array.from({ length: CODE_LENGTH }, (_, i) => (
          <span key={i} className={`h-1.5 w-8 rounded-full ${i < s.code.length ? "bg-sky-300" : "bg-white/15"}`} />
        ))}
      </div>
      <p className="text-xs text-white/45">{t("platform.emailSpamHint")}</p>
      <button type="button" disabled={s.busy === "code"} className="self-start text-xs font-semibold text-sky-300 hover:underline disabled:opacity-50" onClick={() => void store.sendCode()}>
        {t(s.codeSent ? "platform.resendVerificationCode" : "platform.sendVerificationCode")}
      </button>
      <div className="flex gap-2">
        <Button variant="ghost" onClick={() => store.backToForm()}>
          {t("platform.back")}
        </Button>
        <Button variant="primary" fullWidth disabled={!complete} loading={s.busy === "register"} onClick={() => void store.register()} data-testid="platform-create">
          {t("platform.createAccount")}
        </Button>
      </div>
    </div>
  );
}

export function PlatformSignIn({ store, consentRef }: { store: PlatformPanelStore; consentRef: RefObject<HTMLInputElement | null> }) {
  const t = useT();
  const s = useStore(store.state);
  const signup = s.mode === "signup";
  const password = (
    <Field label={t("platform.passwordLabel")}>
      <PasswordField
        value={s.password}
        placeholder={t("platform.passwordPlaceholder")}
        autoComplete={signup ? "new-password" : "current-password"}
        onChange={(e) => store.set({ password: e.target.value })}
        onKeyDown={(e) => e.key === "Enter" && void (signup ? store.submitSignup() : store.submitLogin())}
        showLabel={t("platform.showPassword")}
        hideLabel={t("platform.hidePassword")}
        data-testid="platform-password"
      />
    </Field>
  );
  return (
    <div className="flex flex-col gap-4">
      <div>
        <div className="ui-title">{t("platform.accountTitle")}</div>
        <p className="ui-subtitle text-sm">{t(signup ? "platform.authHintSignup" : "platform.authHintLogin")}</p>
      </div>
      <Segmented
        options={["login", "signup"] as const}
        value={s.mode}
        onChange={(mode) => store.setMode(mode)}
        label={(mode) => t(mode === "login" ? "platform.signIn" : "platform.signUp")}
        testId={(mode) => `platform-mode-${mode}`}
        size="md"
        className="self-start"
      />
      {signup && s.step === "verify" ? (
        <VerifyStep store={store} />
      ) : signup ? (
        <div className="flex flex-col gap-3">
          <Field label={t("platform.emailLabel")}>
            <TextInput type="email" value={s.email} placeholder={t("platform.enterEmail")} autoComplete="email" onChange={(e) => store.set({ email: e.target.value })} data-testid="platform-email" />
          </Field>
          <Field label={t("platform.nicknameLabel")}>
            <TextInput value={s.nickname} placeholder={t("platform.enterNickname")} onChange={(e) => store.set({ nickname: e.target.value })} data-testid="platform-nickname" />
          </Field>
          {password}
          <label className={`flex items-start gap-2.5 rounded-xl p-2 text-xs text-white/70 transition-colors ${s.consentHighlight && !s.consent ? "bg-amber-500/15 ring-1 ring-amber-300/60" : ""}`} data-testid="platform-consent">
            <input ref={consentRef} type="checkbox" className="accent-checkbox mt-0.5" checked={s.consent} onChange={(e) => store.set({ consent: e.target.checked, consentHighlight: false })} />
            <PrivacyText text={t("platform.privacyConsent")} linkLabel={t("platform.privacyPolicyLink")} />
          </label>
          <Button variant="primary" fullWidth loading={s.busy === "register" || s.busy === "code"} onClick={() => void store.submitSignup()} data-testid="platform-signup-submit">
            {t(s.verificationRequired ? "platform.next" : "platform.createAccount")}
          </Button>
        </div>
      ) : (
        <div className="flex flex-col gap-3">
          <Field label={t("platform.emailOrNicknameLabel")}>
            <TextInput value={s.login} placeholder={t("platform.enterNicknameOrEmail")} autoComplete="username" onChange={(e) => store.set({ login: e.target.value })} data-testid="platform-login" />
          </Field>
          {password}
          <Button variant="primary" fullWidth loading={s.busy === "login"} onClick={() => void store.submitLogin()} data-testid="platform-login-submit">
            {t("platform.signIn")}
          </Button>
          <p className="text-xs text-white/50">
            <PrivacyText text={t("platform.privacyLoginNotice")} linkLabel={t("platform.privacyPolicyLink")} />
          </p>
        </div>
      )}
      {s.discordEnabled && !(signup && s.step === "verify") && (
        <>
          <div className="flex items-center gap-3 text-xs text-white/40">
            <span className="h-px flex-1 bg-white/10" />
            {t("platform.orDivider")}
            <span className="h-px flex-1 bg-white/10" />
          </div>
          <Button fullWidth className="border-[#5865F2]/50 bg-[#5865F2]/25 hover:bg-[#5865F2]/35" loading={s.busy === "discord"} onClick={() => void store.discord()} data-testid="platform-discord">
            <img src="/launcher-assets/discord.png" alt="" className="h-4 w-4" />
            {t("platform.continueWithDiscord")}
          </Button>
        </>
      )}
    </div>
  );
}
