// The split view's state: the held layout, whether the setting is on and the window wide enough,
// and the tab being dragged out of the sidebar. The layout is stored while the setting is on.
import type { KeyValueStorage } from "../deps";
import type { MainTab } from "../navigation";
import { clampRatio, parseSplitLayout, SPLIT_LAYOUT_KEY, type DropZone, type SplitLayout } from "./layout";
import { Store } from "../store";

export interface TabDrag {
  tab: MainTab;
  x: number;
  y: number;
  // The zone under the pointer, once it is over the main area.
  zone: DropZone | null;
}

export interface SplitState {
  layout: SplitLayout | null;
  // `split_view_enabled`; null until the settings record is there.
  enabled: boolean | null;
  wide: boolean;
  drag: TabDrag | null;
}

export class SplitView {
  readonly state: Store<SplitState>;

  constructor(private readonly storage: KeyValueStorage, wide: boolean) {
    this.state = new Store<SplitState>({ layout: parseSplitLayout(storage.get(SPLIT_LAYOUT_KEY)), enabled: null, wide, drag: null });
  }

  available(s: SplitState = this.state.get()): boolean {
    return s.enabled === true && s.wide;
  }

  // The layout shown: the held one while split view is available. A narrow window hides it
  // without dropping it.
  effective(s: SplitState = this.state.get()): SplitLayout | null {
    return this.available(s) ? s.layout : null;
  }

  // The setting as the settings record says; before the record arrives nothing is stored or
  // removed, so a layout survives the start.
  setEnabled(enabled: boolean): void {
    const before = this.state.get();
    if (before.enabled === enabled) return;
    this.state.update({ enabled });
    this.rereadWhenAvailable(before);
    this.persist();
  }

  setWide(wide: boolean): void {
    const before = this.state.get();
    if (before.wide === wide) return;
    this.state.update({ wide });
    this.rereadWhenAvailable(before);
  }

  setLayout(layout: SplitLayout | null): void {
    this.state.update({ layout });
    this.persist();
  }

  setRatio(ratio: number): void {
    const layout = this.state.get().layout;
    if (layout) this.setLayout({ ...layout, ratio: clampRatio(ratio) });
  }

  setDrag(drag: TabDrag | null): void {
    this.state.update({ drag });
  }

  private rereadWhenAvailable(before: SplitState): void {
    const now = this.state.get();
    if (!this.available(before) && this.available(now) && !now.layout) {
      this.state.update({ layout: parseSplitLayout(this.storage.get(SPLIT_LAYOUT_KEY)) });
    }
  }

  private persist(): void {
    const { enabled, layout } = this.state.get();
    if (enabled === null) return;
    if (enabled && layout) this.storage.set(SPLIT_LAYOUT_KEY, JSON.stringify(layout));
    else this.storage.remove(SPLIT_LAYOUT_KEY);
  }
}
