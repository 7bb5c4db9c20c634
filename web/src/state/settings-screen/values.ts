// The settings screen's input rules: window size, memory in megabytes, accent colours, the cache
// size text and the sidebar order of a backup.
import { oneDecimal } from "../../i18n";
import { MAIN_TABS, type MainTab } from "../navigation";

export const WINDOW_MIN = 320;
export const WINDOW_MAX = 7680;

const clamp = (value: number, min: number, max: number) => Math.min(max, Math.max(min, value));

// Why one window size field's text is refused: a key of settings.game.windowSize and the text.
export interface WindowSizeRefusal {
  key: "outOfRange" | "notNumber" | "missing";
  value: string;
}

export type WindowSizeCommit =
  | { kind: "clear" }
  | { kind: "set"; width: number; height: number }
  | { kind: "refuse"; width: WindowSizeRefusal | null; height: WindowSizeRefusal | null };

// A size out of bounds is refused, not moved to the nearest bound, so that what the fields show
// is always what is saved. An empty field beside a filled one says that it is missing.
function windowSide(text: string): number | WindowSizeRefusal {
  if (!text) return { key: "missing", value: "" };
  if (!/^[+-]?(\d+([.,]\d*)?|[.,]\d+)$/.test(text)) return { key: "notNumber", value: text };
  const n = Math.round(Number(text.replace(",", ".")));
  return n < WINDOW_MIN || n > WINDOW_MAX ? { key: "outOfRange", value: text } : n;
}

export function commitWindowSize(width: string, height: string): WindowSizeCommit {
  const w = windowSide(width.trim());
  const h = windowSide(height.trim());
  if (typeof w === "number" && typeof h === "number") return { kind: "set", width: w, height: h };
  if (typeof w !== "number" && typeof h !== "number" && w.key === "missing" && h.key === "missing") return { kind: "clear" };
  return { kind: "refuse", width: typeof w === "number" ? null : w, height: typeof h === "number" ? null : h };
}

// The machine's memory in whole GiB, 1 to 64; an answer that is not a number of at least 1
// (0, a fraction below 1, a negative one) gives 16.
export function systemMemory(value: unknown): number {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 1) return 16;
  return clamp(Math.round(value), 1, 64);
}

export function ramGb(ramMb: number | null | undefined): number {
  return Math.max(1, Math.round((ramMb ?? 4096) / 1024));
}

// The megabyte field: the value to save, or null when the text is no number.
export function commitRamMb(text: string, memoryGb: number): number | null {
  const n = Number(text.trim());
  if (!text.trim() || !Number.isFinite(n)) return null;
  return clamp(Math.round(n), 1024, memoryGb * 1024);
}

// Colours.

export interface Hsv {
  h: number;
  s: number;
  v: number;
}

export const DEFAULT_ACCENT = "#0b1530";

export function hexToRgb(hex: string): [number, number, number] | null {
  const m = /^#([0-9a-fA-F]{6})$/.exec(hex.trim());
  if (!m) return null;
  const n = parseInt(m[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function rgbToHex(r: number, g: number, b: number): string {
  return "#" + [r, g, b].map((c) => clamp(Math.round(c), 0, 255).toString(16).padStart(2, "0")).join("");
}

export function rgbToHsv(r: number, g: number, b: number): Hsv {
  const [rn, gn, bn] = [r / 255, g / 255, b / 255];
  const max = Math.max(rn, gn, bn);
  const min = Math.min(rn, gn, bn);
  const d = max - min;
  let h = 0;
  if (d > 0) {
    if (max === rn) h = 60 * (((gn - bn) / d) % 6);
    else if (max === gn) h = 60 * ((bn - rn) / d + 2);
    else h = 60 * ((rn - gn) / d + 4);
  }
  if (h < 0) h += 360;
  return { h, s: max === 0 ? 0 : (d / max) * 100, v: max * 100 };
}

export function hsvToHex({ h, s, v }: Hsv): string {
  const hue = ((h % 360) + 360) % 360;
  const sat = clamp(s, 0, 100) / 100;
  const val = clamp(v, 0, 100) / 100;
  const c = val * sat;
  const x = c * (1 - Math.abs(((hue / 60) % 2) - 1));
  const m = val - c;
  const [r, g, b] =
    hue < 60 ? [c, x, 0] : hue < 120 ? [x, c, 0] : hue < 180 ? [0, c, x] : hue < 240 ? [0, x, c] : hue < 300 ? [x, 0, c] : [c, 0, x];
  return rgbToHex((r + m) * 255, (g + m) * 255, (b + m) * 255);
}

export function hexToHsv(hex: string): Hsv {
  const rgb = hexToRgb(hex) ?? hexToRgb(DEFAULT_ACCENT)!;
  return rgbToHsv(...rgb);
}

// The hex field on leaving it: the colour to save, or null to show the stored one again.
export function normaliseHex(text: string): string | null {
  let t = text.trim();
  if (!t) return null;
  if (!t.startsWith("#")) t = "#" + t;
  return /^#[0-9a-fA-F]{6}$/.test(t) ? t.toLowerCase() : null;
}

// The hue ring's angle: 0° at the top, clockwise; null within 4 px of the centre.
export function ringAngle(dx: number, dy: number): number | null {
  if (Math.hypot(dx, dy) < 4) return null;
  return (((Math.atan2(dy, dx) * 180) / Math.PI + 90) % 360 + 360) % 360;
}

// The cache size text: a key of settings.launcher.cache and its value.
export function cacheSizeText(bytes: number | null): { key: string; value?: string } {
  if (bytes === null || !Number.isFinite(bytes)) return { key: "settings.launcher.cache.sizeUnknown" };
  if (bytes < 1024) return { key: "settings.launcher.cache.bytes", value: String(Math.round(bytes)) };
  if (bytes < 1024 * 1024) return { key: "settings.launcher.cache.kb", value: String(Math.round(bytes / 1024)) };
  if (bytes < 1024 ** 3) return { key: "settings.launcher.cache.mb", value: oneDecimal(bytes / 1024 ** 2) };
  return { key: "settings.launcher.cache.gb", value: oneDecimal(bytes / 1024 ** 3) };
}

// The main tabs of a backup's sidebar order, in its order; other tab names are dropped.
export function backupSidebarOrder(value: unknown): MainTab[] {
  if (!Array.isArray(value)) return [];
  return value.filter((v): v is MainTab => (MAIN_TABS as readonly unknown[]).includes(v));
}

export function moveTab(order: MainTab[], index: number, delta: -1 | 1): MainTab[] {
  const target = index + delta;
  if (target < 0 || target >= order.length) return order;
  const next = [...order];
  [next[index], next[target]] = [next[target], next[index]];
  return next;
}
