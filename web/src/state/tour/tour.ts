// The product tour over the main shell: ten steps, each pointing at one element of a tab.
import type { KeyValueStorage } from "../deps";
import type { Tab } from "../navigation";
import { TOUR_COMPLETED_KEY } from "../onboarding/show-rule";
import { Store } from "../store";
import type { Placement } from "./placement";

export type AccountsSection = "accounts" | "platform";

export interface TourStep {
  id: string;
  target: string | null;
  tab: Tab | null;
  section: AccountsSection | null;
  placement: Placement;
}

const step = (id: string, target: string | null, tab: Tab | null, placement: Placement, section: AccountsSection | null = null): TourStep => ({ id, target, tab, section, placement });

export const TOUR_STEPS: readonly TourStep[] = [
  step("welcome", null, null, "center"),
  step("sidebar", "tour-sidebar", "play", "right"),
  step("launch-controls", "tour-launch-controls", "play", "top"),
  step("profiles", "tour-profiles", "play", "bottom"),
  step("settings", "tour-sidebar-settings", "play", "right"),
  step("mods", "tour-sidebar-mods", "play", "right"),
  step("modpacks", "tour-sidebar-modpacks", "play", "right"),
  step("mc-account", "tour-account-switcher", "play", "bottom"),
  step("platform", "tour-platform-register", "accounts", "left", "platform"),
  step("finish", null, null, "center"),
];

// How long a step waits for its tab to draw before the card is placed.
export function positionDelay(s: TourStep): number {
  if (s.section) return 350;
  if (s.tab === "accounts") return 220;
  return 140;
}

export interface TourState {
  active: boolean;
  index: number;
}

export interface TourHooks {
  // A plain switch: the tour shows the tab it names, wherever the split view is.
  switchTab(tab: Tab): void;
  setAccountsSection(section: AccountsSection): void;
  ended(): void;
}

export class ProductTour {
  readonly state = new Store<TourState>({ active: false, index: 0 });

  constructor(
    private readonly storage: KeyValueStorage,
    private readonly hooks: TourHooks,
  ) {}

  current(): TourStep {
    return TOUR_STEPS[this.state.get().index];
  }

  start(): void {
    this.show(0);
  }

  next(): void {
    const { index } = this.state.get();
    if (index >= TOUR_STEPS.length - 1) this.end();
    else this.show(index + 1);
  }

  back(): void {
    const { index } = this.state.get();
    if (index > 0) this.show(index - 1);
  }

  // Finishing and skipping both count as seen.
  end(): void {
    if (!this.state.get().active) return;
    this.storage.set(TOUR_COMPLETED_KEY, "1");
    this.state.set({ active: false, index: 0 });
    this.hooks.setAccountsSection("accounts");
    this.hooks.ended();
  }

  private show(index: number): void {
    this.state.set({ active: true, index });
    const s = TOUR_STEPS[index];
    if (s.tab) this.hooks.switchTab(s.tab);
    if (s.section) this.hooks.setAccountsSection(s.section);
  }
}
