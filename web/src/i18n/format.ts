// Sizes and play times in the interface language.
import { translate } from "./translate";

// A size's number with exactly one decimal after a point, in every language, never grouped.
export function oneDecimal(value: number): string {
  return value.toFixed(1);
}

const SIZE_UNITS = ["bytes", "kb", "mb", "gb"] as const;

export function formatSize(language: string, bytes: number, zeroAt: "megabytes" | "bytes" = "megabytes"): string {
  if (!Number.isFinite(bytes) || bytes <= 0) {
    const unit = zeroAt === "bytes" ? "bytes" : "mb";
    return translate(language, `settings.launcher.cache.${unit}`, { value: "0" });
  }
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  const text = unit === 0 ? value.toFixed(0) : oneDecimal(value);
  return translate(language, `settings.launcher.cache.${SIZE_UNITS[unit]}`, { value: text });
}

function wholeSeconds(value: number): number {
  return Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0;
}

export function formatPlaytimeShort(language: string, seconds: number): string {
  const total = wholeSeconds(seconds);
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  return h > 0
    ? translate(language, "common.format.playtimeHoursMinutes", { h, m })
    : translate(language, "common.format.playtimeMinutes", { m });
}

export function formatPlaytimeLong(language: string, seconds: number): string {
  const total = wholeSeconds(seconds);
  const d = Math.floor(total / 86400);
  const h = Math.floor((total % 86400) / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const parts: string[] = [];
  if (d > 0) parts.push(translate(language, "common.format.playtimeDays", { d }));
  if (h > 0) parts.push(translate(language, "common.format.playtimeHours", { h }));
  if (m > 0 || (d === 0 && h === 0)) parts.push(translate(language, "common.format.playtimeMinutesLong", { m }));
  if (total < 3600) parts.push(translate(language, "common.format.playtimeSeconds", { s }));
  return parts.join(" ");
}
