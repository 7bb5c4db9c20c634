// Two main tabs side by side: the stored layout, where a dragged tab lands and what its drop
// makes of the layout, and the divider's ratio. Pure, so the rules are checked by tables.
import { isMainTab, type MainTab } from "../navigation";

export type SplitDirection = "horizontal" | "vertical";
export type PaneSide = "primary" | "secondary";
export type DropZone = "left" | "right" | "top" | "bottom" | "center";

export interface SplitLayout {
  // "horizontal": panes side by side; "vertical": one above the other. Primary is left or upper.
  direction: SplitDirection;
  primary: MainTab;
  secondary: MainTab;
  focused: PaneSide;
  // The primary pane's share.
  ratio: number;
}

export const SPLIT_LAYOUT_KEY = "tab_split_layout_v1";
export const SPLIT_MIN_WIDTH = 960;
export const RATIO_MIN = 0.22;
export const RATIO_MAX = 0.78;
// A press that moves this far or less before release is a click.
export const DRAG_THRESHOLD = 8;
const EDGE = 0.28;
// The partner of a tab dropped beside itself.
const PARTNER_ORDER: readonly MainTab[] = ["play", "mods", "modpacks", "settings"];

export function clampRatio(ratio: number): number {
  return Math.min(RATIO_MAX, Math.max(RATIO_MIN, ratio));
}

// The stored layout when it names a direction and two different main tabs; null otherwise.
export function parseSplitLayout(stored: string | null): SplitLayout | null {
  let value: unknown;
  try {
    value = JSON.parse(stored ?? "null");
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const v = value as Record<string, unknown>;
  if (v.direction !== "horizontal" && v.direction !== "vertical") return null;
  if (!isMainTab(v.primary) || !isMainTab(v.secondary) || v.primary === v.secondary) return null;
  const ratio = typeof v.ratio === "number" && Number.isFinite(v.ratio) ? clampRatio(v.ratio) : 0.5;
  return { direction: v.direction, primary: v.primary, secondary: v.secondary, focused: v.focused === "secondary" ? "secondary" : "primary", ratio };
}

export function paneTab(layout: SplitLayout, side: PaneSide): MainTab {
  return side === "primary" ? layout.primary : layout.secondary;
}

export function focusedTab(layout: SplitLayout): MainTab {
  return paneTab(layout, layout.focused);
}

export function sideOf(layout: SplitLayout, tab: string): PaneSide | null {
  if (layout.primary === tab) return "primary";
  if (layout.secondary === tab) return "secondary";
  return null;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

// The zone under the pointer: the outer 28 % left and right first, then top and bottom.
export function dropZone(x: number, y: number, area: Box): DropZone {
  const fraction = (offset: number, size: number) => Math.min(1, Math.max(0, offset / (size || 1)));
  const fx = fraction(x - area.left, area.width);
  const fy = fraction(y - area.top, area.height);
  if (fx < EDGE) return "left";
  if (fx > 1 - EDGE) return "right";
  if (fy < EDGE) return "top";
  if (fy > 1 - EDGE) return "bottom";
  return "center";
}

export interface DropResult {
  layout: SplitLayout | null;
  focus: MainTab;
}

// Tab `tab` dropped on `zone` while `base` is the active main tab and `layout` is shown.
export function applyDrop(tab: MainTab, zone: DropZone, base: MainTab, layout: SplitLayout | null): DropResult {
  if (zone === "center" && layout) return { layout: null, focus: tab };
  const side = zone === "center" ? "right" : zone;
  const direction: SplitDirection = side === "left" || side === "right" ? "horizontal" : "vertical";
  const first = side === "left" || side === "top";
  let other: MainTab;
  if (!layout) other = base !== tab ? base : PARTNER_ORDER.find((t) => t !== tab)!;
  else if (tab === layout.primary) other = layout.secondary;
  else if (tab === layout.secondary) other = layout.primary;
  else other = paneTab(layout, layout.focused === "primary" ? "secondary" : "primary");
  const ratio = layout ? layout.ratio : 0.5;
  const next: SplitLayout = first
    ? { direction, primary: tab, secondary: other, focused: "primary", ratio }
    : { direction, primary: other, secondary: tab, focused: "secondary", ratio };
  return { layout: next, focus: tab };
}

// The divider follows the pointer's move along the split axis from where it was pressed.
export function dividerRatio(startRatio: number, startFraction: number, fraction: number): number {
  return clampRatio(startRatio + (fraction - startFraction));
}
