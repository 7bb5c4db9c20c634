// The shell's side of its screens: the handles they register (shortcut actions, the instances
// screen's view), the view asked of the instances screen while it is away, and the navigation
// history behind the mouse's back and forward buttons.
import type { HotkeyId, HotkeyTargets } from "./hotkeys";
import { NavigationHistory, type InstancesView, type NavigationPlace } from "./navigation-history";
import type { Tab } from "./navigation";
import type { SettingsTabId } from "./settings-screen/search";
import { Store } from "./store";

export interface ModpacksHotkeys {
  openCreate(): void;
  openImport(): void;
}

export interface ModpacksNavigation {
  getActiveView(): InstancesView;
  goToList(): void;
  // With an instance id the view shows that instance (it becomes the screen's selection).
  setActiveView(view: InstancesView, profileId?: string): void;
  openProfileSettings(profileId: string): void;
}

export interface PlayHotkeys {
  copyConsole(): void;
  toggleConsoleDetach(): void;
}

// What the instances screen is to show when it mounts; taken (and so acknowledged) once.
export interface InstancesRequest {
  view: InstancesView;
  profileId: string | null;
  openSettings: boolean;
}

interface ShellPlace {
  get(): { tab: Tab; settingsTab: SettingsTabId };
  update(patch: { tab?: Tab; settingsTab?: SettingsTabId }): void;
  subscribe(listener: () => void): () => void;
}

export class ShellNavigation {
  readonly request = new Store<InstancesRequest | null>(null);
  readonly history: NavigationHistory;
  private modpacksHotkeys: ModpacksHotkeys | null = null;
  private modpacksNavigation: ModpacksNavigation | null = null;
  private playHotkeys: PlayHotkeys | null = null;
  private instancesView: InstancesView = "list";
  private recording = false;
  private moving = false;

  constructor(
    private readonly shell: ShellPlace,
    private readonly consoleShown: () => boolean,
    // Active, or shown in a pane of the split view.
    private readonly visible: (tab: Tab) => boolean = (tab) => shell.get().tab === tab,
  ) {
    this.history = new NavigationHistory(this.place());
    shell.subscribe(() => this.observe());
  }

  place(): NavigationPlace {
    const { tab, settingsTab } = this.shell.get();
    return { tab, settingsTab, instancesView: this.instancesView };
  }

  // Called once the start-up tab is set: that is the first place, and moves count from there.
  begin(): void {
    this.recording = true;
    this.history.replace(this.place());
  }

  private observe(): void {
    if (this.recording && !this.moving) this.history.visit(this.place());
    else this.history.replace(this.place());
  }

  // Handles. Each register answers the withdrawal, which only withdraws its own handle.
  registerModpacks(hotkeys: ModpacksHotkeys, navigation: ModpacksNavigation): () => void {
    this.modpacksHotkeys = hotkeys;
    this.modpacksNavigation = navigation;
    return () => {
      if (this.modpacksHotkeys === hotkeys) this.modpacksHotkeys = null;
      if (this.modpacksNavigation !== navigation) return;
      this.modpacksNavigation = null;
      // The screen's view does not outlive it: it starts at the list when it comes back.
      this.instancesView = "list";
      this.history.replace(this.place());
    };
  }

  registerPlay(hotkeys: PlayHotkeys): () => void {
    this.playHotkeys = hotkeys;
    return () => {
      if (this.playHotkeys === hotkeys) this.playHotkeys = null;
    };
  }

  reportInstancesView(view: InstancesView): void {
    if (view === this.instancesView) return;
    this.instancesView = view;
    this.observe();
  }

  // Asks the instances screen for a view (of one instance): at once when it is mounted, else
  // when it mounts.
  requestInstancesView(view: InstancesView, profileId?: string): void {
    if (this.modpacksNavigation) this.modpacksNavigation.setActiveView(view, profileId);
    else this.request.set({ view, profileId: profileId ?? null, openSettings: false });
  }

  requestProfileSettings(profileId: string): void {
    if (this.modpacksNavigation) this.modpacksNavigation.openProfileSettings(profileId);
    else this.request.set({ view: "manage", profileId, openSettings: true });
  }

  takeRequest(): InstancesRequest | null {
    const request = this.request.get();
    if (request) this.request.set(null);
    return request;
  }

  // The sidebar's click on the instances tab while it is shown returns the screen to its list.
  returnToList(): void {
    const nav = this.modpacksNavigation;
    if (nav && nav.getActiveView() !== "list") nav.goToList();
  }

  // Mouse back and forward; true when the window moved.
  back(): boolean {
    return this.go(this.history.back());
  }

  forward(): boolean {
    return this.go(this.history.forward());
  }

  private go(place: NavigationPlace | null): boolean {
    if (!place) return false;
    this.moving = true;
    try {
      this.instancesView = place.instancesView;
      this.shell.update({ tab: place.tab, settingsTab: place.settingsTab });
      if (place.tab === "modpacks") this.requestInstancesView(place.instancesView);
    } finally {
      this.moving = false;
    }
    this.history.replace(place);
    return true;
  }

  // The shortcuts' conditions and actions.
  hotkeyTargets(): HotkeyTargets {
    const visible = this.visible;
    return {
      holds: (id: HotkeyId) => {
        if (id === "play.copyConsole") return visible("play") && this.consoleShown();
        if (id === "play.toggleConsoleDetach") return visible("play");
        return visible("modpacks");
      },
      run: (id: HotkeyId) => {
        const play = this.playHotkeys;
        const modpacks = this.modpacksHotkeys;
        if (id === "play.copyConsole") play?.copyConsole();
        else if (id === "play.toggleConsoleDetach") play?.toggleConsoleDetach();
        else if (id === "modpacks.openCreate") modpacks?.openCreate();
        else modpacks?.openImport();
        return (id.startsWith("play.") ? play : modpacks) !== null;
      },
    };
  }
}
