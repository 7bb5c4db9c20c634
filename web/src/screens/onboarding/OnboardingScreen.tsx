import { useEffect, useState } from "react";
import { open as openDialog } from "../../bridge/dialog";
import { localeTag } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import { Onboarding, progressPercent, STEP_NUMBERS, TOTAL_STEPS, type OnboardingStep } from "../../state/onboarding/onboarding";
import { useStore } from "../../state/react";
import { dragWindow, WindowButtons } from "../../shell/WindowControls";
import { AccountSelectStep, FinishStep, LanguageFooter, LanguageStep, WelcomeStep } from "./BasicSteps";
import { OnboardingContext } from "./context";
import { ImportMigrationStep } from "./ImportStep";
import { ElyStep, MicrosoftStep } from "./SignInSteps";

function StepBody({ step, t }: { step: OnboardingStep; t: ReturnType<typeof useT> }) {
  switch (step) {
    case "welcome":
      return <WelcomeStep t={t} />;
    case "language":
      return <LanguageStep t={t} />;
    case "account-select":
      return <AccountSelectStep t={t} />;
    case "account-ely":
      return <ElyStep t={t} />;
    case "account-microsoft":
      return <MicrosoftStep t={t} />;
    case "import-migration":
      return <ImportMigrationStep t={t} />;
    case "finish":
      return <FinishStep t={t} />;
  }
}

// The first start's screen over the whole window: progress on top, one step in a glass panel.
export function OnboardingScreen() {
  const launcher = useLauncher();

  // Made and released with the screen: its sign-in subscriptions go when onboarding does.
  const [onboarding, setOnboarding] = useState<Onboarding | null>(null);
  useEffect(() => {
    const made = new Onboarding(launcher.deps, launcher.accounts.signIns, {
      t: launcher.t,
      language: () => launcher.settings.state.get().language,
      locale: () => localeTag(launcher.settings.state.get().language),
      setLanguage: (language) => launcher.settings.setLanguage(language),
      reloadIdentity: () => launcher.accounts.reload(),
      pickFolder: async () => {
        const chosen = await openDialog({ directory: true, multiple: false });
        return (Array.isArray(chosen) ? chosen[0] : chosen) ?? null;
      },
      instancesChanged: () => void launcher.instances.loadList(),
      complete: () => launcher.completeOnboarding(),
    });
    setOnboarding(made);
    return () => made.dispose();
  }, [launcher]);
  return onboarding && <OnboardingFrame onboarding={onboarding} />;
}

function OnboardingFrame({ onboarding }: { onboarding: Onboarding }) {
  const t = useT();
  const { step } = useStore(onboarding.state);
  return (
    <OnboardingContext.Provider value={onboarding}>
      <div className="relative z-10 flex h-full flex-col" data-testid="onboarding" data-step={step}>
      {/* The window has no system frame here either: the same bar moves, minimises and closes it. */}
      <div className="flex h-9 shrink-0 items-center justify-between px-3 select-none" onMouseDown={dragWindow} data-testid="onboarding-title-bar">
        <span className="text-[11px] font-bold uppercase tracking-[0.18em] text-white/80">Quarnel</span>
        <WindowButtons />
      </div>
      <div className="flex min-h-0 flex-1 flex-col items-center overflow-y-auto px-6 pb-8 pt-3">
        <div className="flex w-full max-w-[32rem] flex-col gap-2">
          <div className="flex justify-end text-[11px] font-semibold uppercase tracking-wider text-white/55">
            <span data-testid="onboarding-progress">{t("onboarding.progress", { current: STEP_NUMBERS[step], total: TOTAL_STEPS })}</span>
          </div>
          <div className="h-1 overflow-hidden rounded-full bg-white/10">
            <div className="accent-bg h-full rounded-full transition-all duration-300" style={{ width: `${progressPercent(step)}%`, background: "linear-gradient(90deg, var(--accent-color), #34d399)" }} />
          </div>
        </div>
        <div className="flex w-full flex-1 items-center justify-center py-6">
          <div key={step} className="onboarding-step glass-panel flex w-full max-w-[32rem] flex-col gap-5 p-6">
            <StepBody step={step} t={t} />
            {step === "language" && <LanguageFooter t={t} />}
          </div>
        </div>
      </div>
      </div>
    </OnboardingContext.Provider>
  );
}
