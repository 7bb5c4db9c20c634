// The window's keyboard shortcuts: which key presses they take and which one runs. Pure, so the
// shell's listener stays a few lines and the rules are checked by a table.

export type HotkeyId = "play.copyConsole" | "play.toggleConsoleDetach" | "modpacks.openCreate" | "modpacks.openImport";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  repeat: boolean;
}

export interface Shortcut {
  id: HotkeyId;
  key: string;
  // Every shortcut here needs Ctrl (or Cmd); Shift must be pressed exactly when this says so.
  shift: boolean;
}

export const SHORTCUTS: readonly Shortcut[] = [
  { id: "play.copyConsole", key: "c", shift: true },
  { id: "play.toggleConsoleDetach", key: "d", shift: true },
  { id: "modpacks.openCreate", key: "n", shift: false },
  { id: "modpacks.openImport", key: "i", shift: false },
];

export function shortcutMatches(shortcut: Shortcut, press: KeyPress): boolean {
  return (
    press.key.toLowerCase() === shortcut.key.toLowerCase() &&
    (press.ctrlKey || press.metaKey) &&
    press.shiftKey === shortcut.shift &&
    !press.altKey
  );
}

// What the shell knows at the moment of the press: whether a shortcut's condition holds, and its
// action, which answers false when the screen behind it has not registered a handle.
export interface HotkeyTargets {
  holds(id: HotkeyId): boolean;
  run(id: HotkeyId): boolean;
}

// The shortcut that ran, or null; the caller prevents the default only for one that ran.
export function dispatchHotkey(press: KeyPress, typing: boolean, targets: HotkeyTargets, table: readonly Shortcut[] = SHORTCUTS): HotkeyId | null {
  if (press.repeat || typing) return null;
  for (const shortcut of table) {
    if (shortcutMatches(shortcut, press) && targets.holds(shortcut.id) && targets.run(shortcut.id)) return shortcut.id;
  }
  return null;
}

// Keys and mouse buttons typed into these belong to the field, not to the window.
export const TEXT_ENTRY_SELECTOR = 'input, textarea, select, [contenteditable=""], [contenteditable="true" i], [contenteditable="plaintext-only" i]';

export function isTextEntry(target: EventTarget | null): boolean {
  const element = target as { closest?: (selector: string) => unknown } | null;
  return typeof element?.closest === "function" && element.closest(TEXT_ENTRY_SELECTOR) !== null;
}
