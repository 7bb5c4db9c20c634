// The title bar's version badge: what the last check said, in this window's session.
import type { KeyValueStorage } from "../deps";

export type UpdateStatus = "idle" | "checking" | "available" | "up-to-date" | "downloading" | "installing" | "error";
export type VersionBadge = "latest" | "outdated" | "unknown";

export const BADGE_SESSION_KEY = "quarnelapp:lastLauncherUpdateBadge";

export function versionBadge(status: UpdateStatus, session: KeyValueStorage): VersionBadge {
  if (status === "available") return "outdated";
  if (status === "up-to-date") return "latest";
  const stored = session.get(BADGE_SESSION_KEY);
  return stored === "latest" || stored === "outdated" ? stored : "unknown";
}
