// Where a drop-down's list goes as a layer of the document: beside its button, on the preferred
// side when the list fits there, else on the side with more room, never past the window.
import { placeMenu } from "./ContextMenuBox";

export interface ButtonBox {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

export type ListSide = "below" | "above";
// The list as wide as its button, or its own width from the button's left or right edge.
export type ListAlign = "stretch" | "start" | "end";

export interface ListPlace {
  side: ListSide;
  // `top` below the button, `bottom` (from the window's bottom edge) above it.
  top?: number;
  bottom?: number;
  left: number;
  width?: number;
  maxHeight: number;
}

const GAP_BELOW = 4;
const GAP_ABOVE = 8;
const MARGIN = 8;

// `natural` is the list's height with all its options (up to its own limit), `width` its own
// width (unused when stretched).
export function placeList(button: ButtonBox, natural: number, width: number, viewport: { width: number; height: number }, prefer: ListSide, align: ListAlign): ListPlace {
  const room: Record<ListSide, number> = {
    below: viewport.height - button.bottom - GAP_BELOW - MARGIN,
    above: button.top - GAP_ABOVE - MARGIN,
  };
  const other: ListSide = prefer === "below" ? "above" : "below";
  const side = natural <= room[prefer] || room[prefer] >= room[other] ? prefer : other;
  const maxHeight = Math.max(0, Math.floor(room[side]));
  const vertical = side === "below" ? { top: button.bottom + GAP_BELOW } : { bottom: viewport.height - button.top + GAP_ABOVE };
  if (align === "stretch") return { side, ...vertical, left: button.left, width: button.right - button.left, maxHeight };
  const from = align === "start" ? button.left : button.right - width;
  return { side, ...vertical, left: placeMenu(from, width, viewport.width), maxHeight };
}

export function samePlace(a: ListPlace | null, b: ListPlace): boolean {
  return !!a && a.side === b.side && a.top === b.top && a.bottom === b.bottom && a.left === b.left && a.width === b.width && a.maxHeight === b.maxHeight;
}
