// Relative times of the social screens, computed against the screen's clock.
import { localeTag } from "../../i18n";

type T = (key: string, values?: Record<string, unknown>) => string;

export function lastSeenText(timestamp: string | null | undefined, language: string, now: number, t: T): string {
  const at = timestamp ? Date.parse(timestamp) : Number.NaN;
  if (!Number.isFinite(at)) return t("friends.lastSeenNever");
  const minutes = Math.max(0, Math.floor((now - at) / 60_000));
  if (minutes < 1) return t("friends.lastSeenJustNow");
  if (minutes < 60) return t("friends.lastSeenMinutes", { count: minutes });
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return t("friends.lastSeenHours", { count: hours });
  const days = Math.floor(hours / 24);
  if (days < 14) return t("friends.lastSeenDays", { count: days });
  return new Date(at).toLocaleDateString(localeTag(language), { day: "numeric", month: "short" });
}

// Whole seconds from the session start to now, never negative.
export function sessionTimeText(startedAt: string | null | undefined, now: number, t: T): string | null {
  const at = startedAt ? Date.parse(startedAt) : Number.NaN;
  if (!Number.isFinite(at)) return null;
  const seconds = Math.max(0, Math.floor((now - at) / 1000));
  if (seconds >= 3600) return t("rooms.sessionPlaytimeHours", { h: Math.floor(seconds / 3600), m: Math.floor((seconds % 3600) / 60) });
  if (seconds >= 60) return t("rooms.sessionPlaytimeMinutes", { m: Math.floor(seconds / 60), s: seconds % 60 });
  return t("rooms.sessionPlaytimeSeconds", { s: seconds });
}
