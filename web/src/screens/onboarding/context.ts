import { createContext, useContext } from "react";
import type { Onboarding } from "../../state/onboarding/onboarding";

export const OnboardingContext = createContext<Onboarding | null>(null);

export function useOnboarding(): Onboarding {
  const onboarding = useContext(OnboardingContext);
  if (!onboarding) throw new Error("useOnboarding outside onboarding");
  return onboarding;
}
