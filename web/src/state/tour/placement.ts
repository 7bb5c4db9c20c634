// Where the tour's card goes beside the highlighted element: the preferred side when it fits,
// else another that fits, else the roomiest side clamped into the window whose clamped card
// stays clear of the element, else top or bottom.

export type Placement = "top" | "bottom" | "left" | "right" | "center";
type Side = Exclude<Placement, "center">;

export interface Rect {
  top: number;
  left: number;
  width: number;
  height: number;
}

export const HIGHLIGHT_PADDING = 10;
export const CARD_GAP = 20;
export const CARD_MAX_WIDTH = 380;
export const CARD_MIN_HEIGHT = 260;
export const WINDOW_MARGIN = 16;
export const OVERLAP_TOLERANCE = 6;

const SIDES: Side[] = ["top", "bottom", "left", "right"];

const right = (r: Rect) => r.left + r.width;
const bottom = (r: Rect) => r.top + r.height;

export function overlaps(a: Rect, b: Rect): boolean {
  const t = OVERLAP_TOLERANCE;
  return !(right(a) + t <= b.left || a.left >= right(b) + t || bottom(a) + t <= b.top || a.top >= bottom(b) + t);
}

export function placeCard(h: Rect, w: number, cardHeight: number, windowWidth: number, windowHeight: number, preferred: Placement): { top: number; left: number } {
  const m = WINDOW_MARGIN;
  const clampX = (x: number) => Math.max(m, Math.min(windowWidth - w - m, x));
  const clampY = (y: number) => Math.max(m, Math.min(windowHeight - cardHeight - m, y));
  const candidate = (side: Side): Rect => {
    const centreX = clampX(h.left + h.width / 2 - w / 2);
    const centreY = clampY(h.top + h.height / 2 - cardHeight / 2);
    const box = { width: w, height: cardHeight };
    if (side === "top") return { ...box, top: h.top - CARD_GAP - cardHeight, left: centreX };
    if (side === "bottom") return { ...box, top: bottom(h) + CARD_GAP, left: centreX };
    if (side === "left") return { ...box, top: centreY, left: h.left - CARD_GAP - w };
    return { ...box, top: centreY, left: right(h) + CARD_GAP };
  };
  const fits = (r: Rect) => r.top >= m && r.left >= m && bottom(r) <= windowHeight - m && right(r) <= windowWidth - m;
  const order = preferred === "center" ? SIDES : [preferred, ...SIDES.filter((s) => s !== preferred)];
  for (const side of order) {
    const r = candidate(side);
    if (fits(r) && !overlaps(r, h)) return { top: r.top, left: r.left };
  }
  const space: Record<Side, number> = { top: h.top - m, bottom: windowHeight - m - bottom(h), left: h.left - m, right: windowWidth - m - right(h) };
  const roomiest = [...SIDES].sort((a, b) => space[b] - space[a]);
  // Clamping moves the card back towards the element: what is tested is where it ends up.
  for (const side of roomiest) {
    const r = candidate(side);
    const clamped = { ...r, top: clampY(r.top), left: clampX(r.left) };
    if (!overlaps(clamped, h)) return { top: clamped.top, left: clamped.left };
  }
  return { top: space.top >= space.bottom ? m : windowHeight - cardHeight - m, left: clampX(windowWidth / 2 - w / 2) };
}
