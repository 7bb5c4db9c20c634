// Whether the window shows the first-start onboarding or the main shell, and the local keys
// behind that decision and the product tour's.
import type { KeyValueStorage } from "../deps";

export const ONBOARDING_COMPLETED_KEY = "quarnelapp:onboarding_completed";
export const FORCE_ONBOARDING_KEY = "quarnelapp:force_onboarding";
export const TOUR_COMPLETED_KEY = "quarnelapp:product_tour_completed";
export const FORCE_TOUR_KEY = "quarnelapp:force_product_tour";

export type RootView = "loading" | "onboarding" | "shell";

export interface RootDecision {
  view: RootView;
  // Onboarding was finished on this machine but the settings do not say so yet.
  recordCompletion: boolean;
}

// `completed` is the record's `onboarding_completed`, or undefined until the record is there.
export function decideRootView(completed: boolean | undefined, storage: KeyValueStorage): RootDecision {
  if (completed === undefined) return { view: "loading", recordCompletion: false };
  if (storage.get(FORCE_ONBOARDING_KEY) === "1") return { view: "onboarding", recordCompletion: false };
  if (completed) return { view: "shell", recordCompletion: false };
  if (storage.get(ONBOARDING_COMPLETED_KEY) === "1") return { view: "shell", recordCompletion: true };
  return { view: "onboarding", recordCompletion: false };
}

// Whether the tour starts as the shell takes over: after onboarding unless it was seen already,
// or once when the force key asks for it (the key is removed).
export function tourStartsNow(justOnboarded: boolean, storage: KeyValueStorage): boolean {
  if (justOnboarded) return storage.get(TOUR_COMPLETED_KEY) !== "1";
  if (storage.get(FORCE_TOUR_KEY) !== "1") return false;
  storage.remove(FORCE_TOUR_KEY);
  return true;
}
