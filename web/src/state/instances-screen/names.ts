// Loader names, the automatic instance name and the shown dates of the instances screen.
import { localeTag } from "../../i18n";
import type { LoaderVersionOption } from "../../bridge/records";

export const LOADERS = ["vanilla", "forge", "fabric", "quilt", "neoforge"] as const;
export type ScreenLoader = (typeof LOADERS)[number];
export const LOADER_NAMES: Record<string, string> = { vanilla: "Vanilla", forge: "Forge", fabric: "Fabric", quilt: "Quilt", neoforge: "NeoForge" };
export const NAME_LIMIT = 50;

// "Fabric 1.20" for 1.20.1; a version whose first two parts are not both digits stays whole.
export function autoName(loader: string, gameVersion: string): string {
  const parts = gameVersion.split(".");
  const short = parts.length >= 2 && /^\d+$/.test(parts[0]) && /^\d+$/.test(parts[1]) ? `${parts[0]}.${parts[1]}` : gameVersion;
  return `${LOADER_NAMES[loader] ?? loader} ${short}`.slice(0, NAME_LIMIT);
}

// The current choice when still offered, else the first stable version, else the first.
export function pickLoaderVersion(list: LoaderVersionOption[], current: string): string {
  if (current && list.some((v) => v.version === current)) return current;
  return (list.find((v) => v.channel === "stable") ?? list[0])?.version ?? "";
}

export function lastPlayedText(language: string, at: number | null | undefined): string {
  if (typeof at !== "number" || !Number.isFinite(at) || at <= 0) return "—";
  return new Date(at * 1000).toLocaleString(localeTag(language), { dateStyle: "short", timeStyle: "short" });
}

// The file name without folders and without a final ".mrpack" (any case).
export function mrpackLabel(path: string): string {
  const base = path.split(/[\\/]/).pop() ?? "";
  return base.replace(/\.mrpack$/i, "") || "Modpack";
}

export function isCancelMessage(message: string, keyword: string): boolean {
  const lower = message.toLowerCase();
  return (keyword !== "" && message.includes(keyword)) || lower.includes("cancelled") || lower.includes("canceled");
}
