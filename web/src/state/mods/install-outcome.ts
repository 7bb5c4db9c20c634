// What an install reports: the notification of a success by type and provider, and of a failure
// or a cancellation.
import { reasonOf } from "../failure";
import type { ContentType, Provider } from "./records";

export interface Outcome {
  kind: "success" | "info" | "error" | "warning";
  key: string;
  values?: Record<string, unknown>;
  // The native message, shown beneath the key's text as it came.
  detail?: string;
}

const FOLDERS: Record<ContentType, string> = { mod: "mods", resourcepack: "resourcepacks", shader: "shaderpacks", modpack: "modpacks" };

export function savedOutcome(type: ContentType, filename: string, withInstance: boolean): Outcome {
  return withInstance ? { kind: "success", key: "mods.saveSuccessProfile", values: { filename } } : { kind: "success", key: "mods.saveSuccessFolder", values: { filename, folder: FOLDERS[type] } };
}

export interface DownloadTarget {
  filename?: unknown;
  skipped?: unknown;
}

// A Modrinth mod with its dependencies: how many came and how many were already there.
export function dependenciesOutcome(targets: DownloadTarget[], filename: string, withInstance: boolean): Outcome {
  const skipped = targets.filter((t) => t.skipped === true).length;
  const downloaded = targets.length - skipped;
  if (downloaded === 0) return { kind: "success", key: "mods.alreadyInstalled", values: { filename } };
  if (skipped > 0) return { kind: "success", key: "mods.saveSuccessWithDepsSkipped", values: { downloaded, skipped } };
  const extra = Math.max(0, downloaded - 1);
  if (extra > 0) return { kind: "success", key: "mods.saveSuccessWithDeps", values: { filename, count: extra } };
  return savedOutcome("mod", filename, withInstance);
}

export function isCancelled(text: string, stopReason: "cancel" | null): boolean {
  const lower = text.toLowerCase();
  return stopReason === "cancel" || text.includes("отменена") || lower.includes("cancelled") || lower.includes("canceled");
}

// A failed install says that the download failed, in the interface language, and what the
// native side said beneath it; a cancelled one only that it was cancelled.
export function failureOutcome(error: unknown, provider: Provider, stopReason: "cancel" | null): Outcome {
  const text = reasonOf(error);
  if (isCancelled(text, stopReason)) return { kind: "info", key: "mods.modpackImport.cancelled" };
  const key = provider === "curseforge" ? "mods.downloadFailedCurseforge" : "mods.downloadFailedModrinth";
  return text ? { kind: "error", key, detail: text } : { kind: "error", key };
}

// The bar of the import box: current ÷ total, whole percent, 0 to 100; 0 without a total.
export function progressPercent(current: number | null | undefined, total: number | null | undefined): number {
  if (typeof total !== "number" || !(total > 0) || typeof current !== "number") return 0;
  return Math.min(100, Math.max(0, Math.round((current / total) * 100)));
}

export function phaseKey(phase: string): string | null {
  if (phase === "start") return "mods.modpackImport.start";
  if (phase === "overrides") return "mods.modpackImport.overrides";
  if (phase === "files" || phase === "mods") return "mods.modpackImport.files";
  if (phase === "done") return "mods.modpackImport.done";
  return null;
}
