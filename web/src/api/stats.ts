// The statistics report: launches and play time, sent without waiting; failures are ignored.
import type { ApiClient } from "./client";

export type StatsReport = { launched: true } | { playtime_seconds_delta: number };

export async function reportStats(api: ApiClient, body: StatsReport): Promise<void> {
  if (!api.tokens.access()) return;
  try {
    await api.ensureValidAccessToken();
    await api.request("/stats/report", { method: "POST", body });
  } catch {
    // Statistics never trouble the user.
  }
}

// The whole seconds of a play-time event's delta, when it is a positive finite number.
export function playtimeDelta(delta: unknown): number | null {
  if (typeof delta !== "number" || !Number.isFinite(delta) || delta <= 0) return null;
  const whole = Math.floor(delta);
  return whole > 0 ? whole : null;
}
