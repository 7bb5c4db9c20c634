// How a modal dialog holds the keyboard: it takes the focus when it opens (an element marked
// data-autofocus, else its first text field, else its footer's main button, else its first
// button), keeps Tab and Shift+Tab among its own controls, takes Escape while it is the topmost
// dialog, and gives the focus back to what opened it when it closes.
import { useLayoutEffect, useRef, type RefObject } from "react";

const TABBABLE = 'a[href], button, input, select, textarea, [tabindex], [contenteditable="true"]';
const TEXT_FIELD = "input:not([type=checkbox]):not([type=radio]):not([type=range]):not([type=button]):not([type=submit]):not([type=reset]):not([type=file]):not([type=color]):not([type=image]), textarea, select";
// The footer and the close button of the shared dialog, whose main button is the footer's last.
export const FOOTER_MARK = "data-modal-footer";
export const CLOSE_MARK = "data-modal-close";

function usable(element: HTMLElement): boolean {
  if (element.matches(":disabled") || element.tabIndex < 0 || element.closest("[inert]")) return false;
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
}

// The controls Tab visits inside `root`, in document order.
function tabbablesOf(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter(usable);
}

function firstFocus(panel: HTMLElement): HTMLElement {
  const marked = panel.querySelector<HTMLElement>("[data-autofocus]");
  if (marked && usable(marked)) return marked;
  const all = tabbablesOf(panel);
  const footer = all.filter((e) => e.closest(`[${FOOTER_MARK}]`));
  return all.find((e) => e.matches(TEXT_FIELD)) ?? footer[footer.length - 1] ?? all.find((e) => !e.hasAttribute(CLOSE_MARK)) ?? all[0] ?? panel;
}

// Shift+Tab comes from GTK as ISO_Left_Tab, which WebKitGTK names "Unidentified": the key's
// code still says Tab.
export function isTab(e: { key: string; code: string }): boolean {
  return e.key === "Tab" || e.code === "Tab";
}

// The dialogs open now, the topmost last; only the topmost answers keys.
const open: HTMLElement[] = [];

export function modalOpen(): boolean {
  return open.length > 0;
}

// The elements focused lately, newest last: a dialog opened from a menu item finds its opener
// here, since the item left the page as the menu closed.
const recent: HTMLElement[] = [];
const RECENT_KEPT = 12;
if (typeof document !== "undefined") {
  document.addEventListener(
    "focusin",
    (e) => {
      if (!(e.target instanceof HTMLElement)) return;
      const at = recent.indexOf(e.target);
      if (at >= 0) recent.splice(at, 1);
      recent.push(e.target);
      if (recent.length > RECENT_KEPT) recent.shift();
    },
    true,
  );
}

function lastFocusedOutside(panel: HTMLElement): HTMLElement | null {
  const active = document.activeElement;
  if (active instanceof HTMLElement && active !== document.body && !panel.contains(active)) return active;
  for (let i = recent.length - 1; i >= 0; i--) {
    const e = recent[i];
    if (e.isConnected && !panel.contains(e) && !open.some((p) => p.contains(e))) return e;
  }
  return null;
}

function moveFocus(panel: HTMLElement, backwards: boolean): void {
  const items = tabbablesOf(panel);
  if (items.length === 0) {
    panel.focus({ preventScroll: true });
    return;
  }
  const at = items.indexOf(document.activeElement as HTMLElement);
  const next = at < 0 ? (backwards ? items.length - 1 : 0) : (at + (backwards ? -1 : 1) + items.length) % items.length;
  items[next].focus();
}

// `panel` is the dialog's box (give it tabIndex -1, so that a click on its text keeps the focus
// inside); `onEscape` runs on Escape while it is the topmost dialog and nothing inside took the
// key first (a drop-down's list closes alone).
export function useModalFocus(panel: RefObject<HTMLElement | null>, active: boolean, onEscape: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useLayoutEffect(() => {
    const box = panel.current;
    if (!active || !box) return;
    const opener = lastFocusedOutside(box);
    open.push(box);
    if (!box.contains(document.activeElement)) firstFocus(box).focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (open[open.length - 1] !== box || e.defaultPrevented) return;
      if (e.key === "Escape") {
        e.preventDefault();
        escape.current();
      } else if (isTab(e) && !e.altKey && !e.ctrlKey && !e.metaKey) {
        e.preventDefault();
        moveFocus(box, e.shiftKey);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      open.splice(open.indexOf(box), 1);
      const back = opener?.isConnected ? opener : lastFocusedOutside(box);
      // Another dialog still open keeps the focus it has.
      if (back && !open.some((p) => p.contains(document.activeElement))) back.focus({ preventScroll: true });
    };
  }, [active, panel]);
}
