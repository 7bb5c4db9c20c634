// Toasts under the title bar and the session's notification centre behind the bell.
import type { Clock } from "./deps";
import { Store } from "./store";

export type NotificationKind = "info" | "success" | "error" | "warning";

export interface NotificationItem {
  id: number;
  kind: NotificationKind | null;
  message: string;
  // What the native side or a service said, shown beneath the message as it came.
  detail?: string;
  colorMsg?: string;
  iconMsg?: string;
  at: number;
  seen: boolean;
}

export interface Toast extends NotificationItem {
  count: number;
  leaving: boolean;
  entered: boolean;
}

export interface NotificationOptions {
  sound?: boolean;
  // Shown beneath the message in smaller type: the page's own words lead, the reason follows.
  detail?: string;
  colorMsg?: string;
  iconMsg?: string;
  // Shown even while info notifications are turned off (the news feed's announcements).
  always?: boolean;
  // No sound of its own (the news feed plays one for all of its announcements).
  silent?: boolean;
}

export interface NotificationState {
  toasts: Toast[];
  centre: NotificationItem[];
  centreOpen: boolean;
}

export const CENTRE_LIMIT = 80;
export const VISIBLE_TOASTS = 2;
export const TOAST_LIFETIME_MS = 4300;
export const TOAST_LEAVE_MS = 200;

export interface NotificationGate {
  // When false, info notifications are dropped entirely.
  notifyInfo(): boolean;
  // The interface sounds setting, and the notification sound.
  soundsOn?(): boolean;
  playSound?(): void;
}

function sameContent(a: NotificationItem, b: Omit<NotificationItem, "id" | "at" | "seen">): boolean {
  return (
    a.kind === b.kind &&
    a.message === b.message &&
    (a.detail ?? "") === (b.detail ?? "") &&
    (a.colorMsg ?? "") === (b.colorMsg ?? "") &&
    (a.iconMsg ?? "") === (b.iconMsg ?? "")
  );
}

export class Notifications {
  readonly state = new Store<NotificationState>({ toasts: [], centre: [], centreOpen: false });
  private readonly timers = new Map<number, number>();

  constructor(
    private readonly clock: Clock,
    private readonly random: () => number,
    private readonly gate: NotificationGate,
  ) {}

  // Returns whether a toast was merged into an existing one (nothing new was shown).
  show(kind: NotificationKind | null, message: string, options: NotificationOptions = {}): { shown: boolean; merged: boolean } {
    if (kind === "info" && !options.always && !this.gate.notifyInfo()) return { shown: false, merged: false };
    const now = this.clock.now();
    const { centreOpen } = this.state.get();
    const item: NotificationItem = {
      id: now + this.random(),
      kind,
      message,
      detail: options.detail?.trim() || undefined,
      colorMsg: options.colorMsg,
      iconMsg: options.iconMsg,
      at: now,
      seen: centreOpen,
    };
    let merged = false;
    this.state.set((s) => {
      const centre = [item, ...s.centre].slice(0, CENTRE_LIMIT);
      const toasts = [...s.toasts];
      const same = toasts.findIndex((t) => !t.leaving && sameContent(t, item));
      if (same >= 0) {
        merged = true;
        const old = toasts[same];
        this.clearTimer(old.id);
        toasts[same] = { ...old, ...item, count: old.count + 1, leaving: false, entered: old.entered };
        this.scheduleLeave(item.id);
      } else {
        const visible = toasts.filter((t) => !t.leaving);
        if (visible.length >= VISIBLE_TOASTS) this.markLeaving(toasts, visible[0].id);
        toasts.push({ ...item, count: 1, leaving: false, entered: false });
        this.scheduleLeave(item.id);
      }
      return { ...s, centre, toasts };
    });
    if (!merged && !options.silent && (kind === "info" || kind === "error" || options.sound) && this.gate.soundsOn?.() !== false) this.gate.playSound?.();
    return { shown: true, merged };
  }

  dismiss(id: number): void {
    this.state.set((s) => {
      const toasts = [...s.toasts];
      this.markLeaving(toasts, id);
      return { ...s, toasts };
    });
  }

  markEntered(id: number): void {
    this.state.set((s) => ({ ...s, toasts: s.toasts.map((t) => (t.id === id ? { ...t, entered: true } : t)) }));
  }

  setCentreOpen(open: boolean): void {
    this.state.set((s) => ({
      ...s,
      centreOpen: open,
      centre: open ? s.centre.map((i) => (i.seen ? i : { ...i, seen: true })) : s.centre,
    }));
  }

  clearCentre(): void {
    this.state.update({ centre: [] });
  }

  dispose(): void {
    for (const id of this.timers.values()) this.clock.clearTimeout(id);
    this.timers.clear();
  }

  private markLeaving(toasts: Toast[], id: number): void {
    const index = toasts.findIndex((t) => t.id === id);
    if (index < 0 || toasts[index].leaving) return;
    toasts[index] = { ...toasts[index], leaving: true };
    this.clearTimer(id);
    this.timers.set(
      id,
      this.clock.setTimeout(() => {
        this.timers.delete(id);
        this.state.set((s) => ({ ...s, toasts: s.toasts.filter((t) => t.id !== id) }));
      }, TOAST_LEAVE_MS),
    );
  }

  private scheduleLeave(id: number): void {
    this.timers.set(
      id,
      this.clock.setTimeout(() => {
        this.timers.delete(id);
        this.dismiss(id);
      }, TOAST_LIFETIME_MS),
    );
  }

  private clearTimer(id: number): void {
    const timer = this.timers.get(id);
    if (timer !== undefined) this.clock.clearTimeout(timer);
    this.timers.delete(id);
  }
}

export interface CentreRow {
  item: NotificationItem;
  groupCount: number;
  unread: boolean;
}

// Rows of the centre: more than 3 equal items collapse into one row under their newest item.
export function centreRows(items: NotificationItem[]): CentreRow[] {
  const groups: NotificationItem[][] = [];
  for (const item of items) {
    const group = groups.find((g) => sameContent(g[0], item));
    if (group) group.push(item);
    else groups.push([item]);
  }
  const rows: CentreRow[] = [];
  for (const group of groups) {
    if (group.length > 3) rows.push({ item: group[0], groupCount: group.length, unread: group.some((i) => !i.seen) });
    else for (const item of group) rows.push({ item, groupCount: 1, unread: !item.seen });
  }
  return rows.sort((a, b) => b.item.at - a.item.at || b.item.id - a.item.id);
}

export function unseenCount(items: NotificationItem[]): number {
  return items.filter((i) => !i.seen).length;
}

export function unseenBadge(count: number): string {
  return count > 99 ? "99+" : String(count);
}

// A custom colour text: "#RRGGBB" gives a translucent background, a border and readable text.
// The text comes from the news feed, so nothing else is put into the page's styles (a CSS value
// such as url(…) would make the page fetch an address): the toast keeps the info look.
export function customColours(colorMsg: string | undefined): { background: string; border: string; text: string } | undefined {
  const value = (colorMsg ?? "").trim();
  const hex = /^#([0-9a-f]{6})$/i.exec(value);
  if (!hex) return undefined;
  const n = parseInt(hex[1], 16);
  const luma = 0.2126 * ((n >> 16) & 255) + 0.7152 * ((n >> 8) & 255) + 0.0722 * (n & 255);
  return { background: `${value.toUpperCase()}F2`, border: `${value}73`, text: luma > 160 ? "#000" : "#fff" };
}

const KIND_ICONS: Record<string, string> = {
  info: "/launcher-assets/info.png",
  success: "/launcher-assets/success.png",
  error: "/launcher-assets/errorIcon.png",
  warning: "/launcher-assets/warn.png",
  warn: "/launcher-assets/warn.png",
};

// The picture an icon text names, or undefined when it names none.
export function resolveIcon(iconMsg: string | undefined): string | undefined {
  const value = (iconMsg ?? "").trim();
  if (!value) return undefined;
  if (/^https?:\/\//i.test(value) || value.startsWith("/")) return value;
  if (/^[A-Za-z0-9_-]+\.(png|webp|gif)$/i.test(value)) return `/launcher-assets/${value}`;
  return KIND_ICONS[value.toLowerCase()];
}

export function iconFor(item: Pick<NotificationItem, "kind" | "iconMsg">): string {
  return resolveIcon(item.iconMsg) ?? (item.kind ? KIND_ICONS[item.kind] : "/launcher-assets/icon.png");
}
