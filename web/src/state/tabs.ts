// Moving between tabs: a plain switch (with the tab sound), and the navigation that respects the
// split view: a tab shown in a pane is focused there, any other main tab takes the focused pane.
import { isMainTab, type MainTab, type Tab } from "./navigation";
import { applyDrop, focusedTab, paneTab, sideOf, type DropZone, type PaneSide } from "./split/layout";
import type { SplitView } from "./split/view";

interface ActiveTab {
  get(): { tab: Tab };
  update(patch: { tab: Tab }): void;
}

export interface TabHooks {
  soundsOn(): boolean;
  playTabSound(): void;
  // A drop while the window is too narrow for two panes.
  tooNarrow(): void;
}

export class Tabs {
  constructor(
    private readonly shell: ActiveTab,
    readonly split: SplitView,
    private readonly hooks: TabHooks,
  ) {
    // A split that appears (start, a wider window, the setting turned on) shows its focused
    // pane as the active tab when the active main tab is not one of its panes.
    let shown = split.effective() !== null;
    split.state.subscribe(() => {
      const layout = split.effective();
      const appeared = layout !== null && !shown;
      shown = layout !== null;
      const tab = this.active();
      if (layout && appeared && isMainTab(tab) && !sideOf(layout, tab)) shell.update({ tab: focusedTab(layout) });
    });
  }

  active(): Tab {
    return this.shell.get().tab;
  }

  switchTo(tab: Tab): void {
    if (tab === this.active()) return;
    if (this.hooks.soundsOn()) this.hooks.playTabSound();
    this.shell.update({ tab });
  }

  navigate(tab: Tab): void {
    const layout = this.split.effective();
    if (layout && isMainTab(tab)) {
      const side = sideOf(layout, tab);
      if (side) this.split.setLayout({ ...layout, focused: side });
      else this.split.setLayout({ ...layout, [layout.focused]: tab });
    }
    this.switchTo(tab);
  }

  // The panes on screen: only while a main tab is active (the lower tabs fill the area alone).
  panesShown(): boolean {
    return this.split.effective() !== null && isMainTab(this.active());
  }

  visible(tab: Tab): boolean {
    const layout = this.split.effective();
    if (layout && this.panesShown()) return sideOf(layout, tab) !== null;
    return this.active() === tab;
  }

  focusPane(side: PaneSide): void {
    const layout = this.split.effective();
    if (!layout) return;
    if (layout.focused !== side) this.split.setLayout({ ...layout, focused: side });
    this.switchTo(paneTab(layout, side));
  }

  closePane(side: PaneSide): void {
    const layout = this.split.effective();
    if (!layout) return;
    this.split.setLayout(null);
    this.navigate(paneTab(layout, side === "primary" ? "secondary" : "primary"));
  }

  // A tab dragged out of the sidebar and released over `zone`.
  drop(tab: MainTab, zone: DropZone): void {
    const s = this.split.state.get();
    if (s.enabled !== true) return;
    if (!s.wide) return this.hooks.tooNarrow();
    const active = this.active();
    const result = applyDrop(tab, zone, isMainTab(active) ? active : "play", s.layout);
    this.split.setLayout(result.layout);
    this.navigate(result.focus);
  }
}
