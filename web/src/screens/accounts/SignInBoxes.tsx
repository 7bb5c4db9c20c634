import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";

// The addresses of the sign-ins that wait in the browser, in full.
export function SignInBoxes() {
  const launcher = useLauncher();
  const t = useT();
  const { microsoft, ely } = useStore(launcher.accounts.state);
  return (
    <>
      {microsoft.url && (
        <div className="glass-inset flex flex-col gap-1.5 border-sky-400/25 p-3" data-testid="ms-sign-in-box">
          <span className="text-sm font-semibold text-sky-100">{t("app.accounts.microsoftSignIn")}</span>
          <span className="select-text break-all font-mono text-[11px] text-white/60">{microsoft.url}</span>
        </div>
      )}
      {ely.url && (
        <div className="glass-inset flex flex-col gap-1.5 border-emerald-400/25 p-3" data-testid="ely-sign-in-box">
          <span className="text-sm font-semibold text-emerald-100">{t("app.accounts.elyDialogTitle")}</span>
          <span className="text-xs text-white/60">{t("app.accounts.elyDialogTip")}</span>
          <span className="select-text break-all font-mono text-[11px] text-white/60">{ely.url}</span>
        </div>
      )}
    </>
  );
}
