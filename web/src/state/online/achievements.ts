// The achievements a block lists and the texts of each.
import { achievementText } from "../../api/notification-text";
import type { Achievement } from "../../api/social";

type T = (key: string, values?: Record<string, unknown>) => string;

// Never shown, nor counted in the progress.
export const HIDDEN_ACHIEVEMENTS = ["five_friends"];

export function shownAchievements(list: readonly Achievement[]): Achievement[] {
  return list.filter((a) => a && typeof a.code === "string" && !HIDDEN_ACHIEVEMENTS.includes(a.code));
}

export function achievementTexts(a: Achievement, t: T): { title: string; description: string } {
  return {
    title: achievementText(a.code, "title", t) ?? a.title ?? a.code,
    description: achievementText(a.code, "description", t) ?? a.description ?? "",
  };
}

export function progress(list: readonly Achievement[]): { unlocked: number; total: number } {
  return { unlocked: list.filter((a) => a.unlocked === true).length, total: list.length };
}
