import { useEffect, useRef, useState, type FormEvent } from "react";
import { useStore } from "../../state/react";
import { useLauncher } from "../../shell/launcher-context";
import { MicrosoftMark } from "../../widgets/BrandMarks";
import { Button } from "../../widgets/Button";
import { Spinner } from "../../widgets/Spinner";
import { useOnboarding } from "./context";
import { BackLink, ErrorBox, Heading, SuccessBox } from "./StepParts";

type T = (key: string) => string;

const FIELD = "glass-control w-full px-3 py-2 text-sm text-white outline-none placeholder:text-white/35 focus:border-white/25";

export function ElyStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  const step = useStore(onboarding.signIn.ely);
  const browser = useStore(useLauncher().accounts.state).ely;
  const s = { ...step, loading: step.passwordBusy || browser.busy };
  // The password and code fields are left to the browser: their text never becomes an attribute
  // of the page (a theme's selectors could read one) and is read only when the form is sent.
  const password = useRef<HTMLInputElement>(null);
  const code = useRef<HTMLInputElement>(null);
  const [hasPassword, setHasPassword] = useState(false);
  const [hasCode, setHasCode] = useState(false);
  useEffect(() => {
    const passwordField = password.current;
    const codeField = code; // shown only once asked for
    return () => {
      if (passwordField) passwordField.value = "";
      if (codeField.current) codeField.current.value = "";
    };
  }, []);
  // The code field comes back empty whenever it is asked for again.
  useEffect(() => setHasCode(false), [s.needsCode]);
  const canSubmit = s.login.trim() !== "" && hasPassword && (!s.needsCode || hasCode) && !s.loading && !s.success;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (canSubmit) void onboarding.signIn.signInWithPassword(password.current?.value ?? "", code.current?.value ?? "");
  };
  return (
    <div className="flex flex-col gap-4">
      <BackLink label={t("onboarding.nav.back")} onClick={() => onboarding.go("account-select")} disabled={s.loading} />
      <Heading title={t("onboarding.ely.title")} subtitle={t("onboarding.ely.subtitle")} />
      <form className="flex flex-col gap-3" onSubmit={submit}>
        <label className="flex flex-col gap-1 text-xs text-white/60">
          {t("onboarding.ely.loginLabel")}
          <input className={FIELD} value={s.login} onChange={(e) => onboarding.signIn.setLogin(e.target.value)} placeholder={t("onboarding.ely.loginPlaceholder")} autoComplete="username" name="username" data-testid="ely-login" />
        </label>
        <label className="flex flex-col gap-1 text-xs text-white/60">
          {t("onboarding.ely.passwordLabel")}
          <input
            ref={password}
            className={FIELD}
            type="password"
            placeholder={t("onboarding.ely.passwordPlaceholder")}
            autoComplete="current-password"
            name="password"
            onInput={(e) => setHasPassword(e.currentTarget.value !== "")}
            data-testid="ely-password"
          />
        </label>
        {s.needsCode && (
          <label className="flex flex-col gap-1 text-xs text-white/60">
            {t("onboarding.ely.totpLabel")}
            <input
              ref={code}
              className={`${FIELD} tracking-[0.3em]`}
              placeholder={t("onboarding.ely.totpPlaceholder")}
              autoComplete="one-time-code"
              inputMode="numeric"
              name="one-time-code"
              autoFocus
              onInput={(e) => setHasCode(e.currentTarget.value.trim() !== "")}
              data-testid="ely-code"
            />
            <span className="text-[11px] leading-snug text-amber-200/90" role="status" data-testid="ely-code-hint">
              {t("onboarding.ely.totpHint")}
            </span>
          </label>
        )}
        <p className="text-[11px] text-white/45">{t("onboarding.ely.securityHint")}</p>
        <ErrorBox text={s.error} />
        {s.success && <SuccessBox text={t("onboarding.ely.success")} />}
        <Button type="submit" variant="emerald" disabled={!canSubmit} loading={s.loading} loadingLabel={t("common.loading")} data-testid="ely-submit">
          {t("onboarding.ely.submit")}
        </Button>
      </form>
      <Button variant="secondary" disabled={s.loading || s.success} onClick={() => void onboarding.signIn.signInWithElyBrowser()} data-testid="ely-oauth">
        {t("onboarding.ely.oauth")}
      </Button>
      <Button variant="ghost" disabled={s.loading} onClick={() => onboarding.go("import-migration")} data-testid="onboarding-skip">
        {t("onboarding.account.skip")}
      </Button>
    </div>
  );
}

export function MicrosoftStep({ t }: { t: T }) {
  const onboarding = useOnboarding();
  const step = useStore(onboarding.signIn.microsoft);
  const browser = useStore(useLauncher().accounts.state).microsoft;
  const s = { ...step, loading: browser.busy, url: browser.url };
  return (
    <div className="flex flex-col gap-4">
      {/* Back stays usable while the browser sign-in waits: it is how that wait ends. */}
      <BackLink label={t("onboarding.nav.back")} onClick={() => onboarding.leaveMicrosoft()} />
      <Heading title={t("onboarding.microsoft.title")} subtitle={t("onboarding.microsoft.subtitle")} />
      <p className="text-center text-xs text-white/50">{t("onboarding.microsoft.externalHint")}</p>
      <button
        className="interactive-press flex items-center justify-center gap-3 rounded-xl border border-white/15 bg-[#2f2f2f] px-4 py-3 text-sm font-semibold text-white hover:bg-[#3a3a3a] disabled:cursor-not-allowed disabled:opacity-60"
        disabled={s.loading || s.success}
        onClick={() => void onboarding.signIn.signInWithMicrosoft()}
        data-testid="ms-login"
      >
        {s.loading ? <Spinner /> : <MicrosoftMark size={18} />}
        {s.loading ? t("onboarding.microsoft.waiting") : t("onboarding.microsoft.cta")}
      </button>
      {s.loading && s.url && (
        <p className="select-text break-all text-center font-mono text-[11px] text-white/45" data-testid="ms-url">
          {s.url}
        </p>
      )}
      <ErrorBox text={s.error} />
      {s.success && <SuccessBox text={t("onboarding.microsoft.success")} />}
      <Button variant="ghost" onClick={() => onboarding.skipMicrosoft()} data-testid="onboarding-skip">
        {t("onboarding.account.skip")}
      </Button>
    </div>
  );
}
