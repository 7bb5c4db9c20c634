// Where the user is in the window (tab, settings sub-tab, instances view) and where they were, for
// the mouse's back and forward buttons.
import type { Tab } from "./navigation";
import type { SettingsTabId } from "./settings-screen/search";

export type InstancesView = "list" | "create" | "import" | "manage";

export interface NavigationPlace {
  tab: Tab;
  settingsTab: SettingsTabId;
  instancesView: InstancesView;
}

export const BACK_LIMIT = 50;

export function samePlace(a: NavigationPlace, b: NavigationPlace): boolean {
  return a.tab === b.tab && a.settingsTab === b.settingsTab && a.instancesView === b.instancesView;
}

export class NavigationHistory {
  private backStack: NavigationPlace[] = [];
  private forwardStack: NavigationPlace[] = [];

  constructor(private here: NavigationPlace) {}

  get current(): NavigationPlace {
    return this.here;
  }

  get depth(): { back: number; forward: number } {
    return { back: this.backStack.length, forward: this.forwardStack.length };
  }

  // A move the user made: the place left is remembered and the forward road is gone.
  visit(place: NavigationPlace): void {
    if (samePlace(place, this.here)) return;
    this.backStack.push(this.here);
    if (this.backStack.length > BACK_LIMIT) this.backStack.shift();
    this.forwardStack = [];
    this.here = place;
  }

  // The place changed without a move of the user's (start-up, a view that does not survive).
  replace(place: NavigationPlace): void {
    this.here = place;
  }

  back(): NavigationPlace | null {
    const to = this.backStack.pop();
    if (!to) return null;
    this.forwardStack.push(this.here);
    this.here = to;
    return to;
  }

  forward(): NavigationPlace | null {
    const to = this.forwardStack.pop();
    if (!to) return null;
    this.backStack.push(this.here);
    if (this.backStack.length > BACK_LIMIT) this.backStack.shift();
    this.here = to;
    return to;
  }
}
