// The first start's onboarding: welcome, language, an optional sign-in, an optional import from
// other launchers, and the finish. Nothing of it is kept: a restart begins at welcome again.
import type { Language } from "../../i18n";
import type { BrowserSignIns } from "../accounts-sign-in";
import type { Deps } from "../deps";
import { Store } from "../store";
import { ImportStep } from "./import-step";
import { OnboardingSignIn } from "./sign-in";

export type OnboardingStep = "welcome" | "language" | "account-select" | "account-ely" | "account-microsoft" | "import-migration" | "finish";

export const TOTAL_STEPS = 6;
export const STEP_NUMBERS: Record<OnboardingStep, number> = {
  welcome: 1,
  language: 2,
  "account-select": 3,
  "account-ely": 4,
  "account-microsoft": 4,
  "import-migration": 5,
  finish: 6,
};
// A sign-in's success mark shows this long before the import step.
export const SIGNED_IN_PAUSE_MS = 600;

export function progressPercent(step: OnboardingStep): number {
  return Math.min(100, (STEP_NUMBERS[step] / TOTAL_STEPS) * 100);
}

export interface OnboardingState {
  step: OnboardingStep;
  language: Language;
  finishing: boolean;
}

export interface OnboardingHooks {
  t(key: string, values?: Record<string, unknown>): string;
  language(): Language;
  locale(): string;
  setLanguage(language: Language): void;
  reloadIdentity(): Promise<void>;
  pickFolder(): Promise<string | null>;
  instancesChanged(): void;
  complete(): void;
}

export class Onboarding {
  readonly state: Store<OnboardingState>;
  readonly signIn: OnboardingSignIn;
  readonly importer: ImportStep;
  private moveTimer: number | null = null;
  private scannedOnce = false;

  constructor(
    private readonly deps: Deps,
    browserSignIns: BrowserSignIns,
    private readonly hooks: OnboardingHooks,
  ) {
    this.state = new Store<OnboardingState>({ step: "welcome", language: hooks.language(), finishing: false });
    this.signIn = new OnboardingSignIn(deps, browserSignIns, {
      t: (key) => hooks.t(key),
      signedIn: () => {
        void hooks.reloadIdentity();
        this.cancelMove();
        this.moveTimer = deps.clock.setTimeout(() => {
          this.moveTimer = null;
          this.go("import-migration");
        }, SIGNED_IN_PAUSE_MS);
      },
    });
    this.importer = new ImportStep(deps, {
      t: (key, values) => hooks.t(key, values),
      locale: () => hooks.locale(),
      pickFolder: () => hooks.pickFolder(),
      done: () => this.go("finish"),
      imported: () => hooks.instancesChanged(),
    });
  }

  go(step: OnboardingStep): void {
    this.cancelMove();
    this.state.update({ step });
    if (step === "import-migration" && !this.scannedOnce) {
      this.scannedOnce = true;
      void this.importer.scan();
    }
  }

  // The interface takes the language at once.
  chooseLanguage(language: Language): void {
    this.state.update({ language });
    this.hooks.setLanguage(language);
  }

  chooseAccount(kind: "ely" | "microsoft"): void {
    this.signIn.clearMarks();
    this.go(kind === "ely" ? "account-ely" : "account-microsoft");
  }

  // Leaving the Microsoft step, back or onwards, ends its wait for the browser.
  leaveMicrosoft(): void {
    this.signIn.leave("microsoft");
    this.go("account-select");
  }

  skipMicrosoft(): void {
    this.signIn.leave("microsoft");
    this.go("import-migration");
  }

  finish(): void {
    if (this.state.get().finishing) return;
    this.state.update({ finishing: true });
    this.hooks.complete();
  }

  dispose(): void {
    this.cancelMove();
    this.signIn.dispose();
  }

  private cancelMove(): void {
    if (this.moveTimer === null) return;
    this.deps.clock.clearTimeout(this.moveTimer);
    this.moveTimer = null;
  }
}
