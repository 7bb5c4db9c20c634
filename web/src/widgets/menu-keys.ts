// The keyboard of a menu box and of what opens one: the Menu key or Shift+F10 asks for the menu
// of the focused element, and the arrows, Home and End walk a menu's items.

export function asksForMenu(e: { key: string; shiftKey: boolean }): boolean {
  return e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey);
}

// Where the menu of an element opened from the keyboard goes: over its left part, as a
// right-click there would put it.
export function menuPointOf(rect: { left: number; top: number; height: number }): { x: number; y: number } {
  return { x: Math.round(rect.left + 24), y: Math.round(rect.top + rect.height / 2) };
}

// The index of the item a key moves to among `count` items from `current` (-1: none yet), or
// null for a key that moves nothing; the arrows go round.
export function menuStep(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  if (key === "ArrowDown") return current < 0 ? 0 : (current + 1) % count;
  if (key === "ArrowUp") return current < 0 ? count - 1 : (current - 1 + count) % count;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  return null;
}
