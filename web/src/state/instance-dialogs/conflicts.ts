// A guess at mod conflicts from file names alone: the same mod enabled twice, one mod enabled in
// builds for several loaders, or a build for another loader than the instance's.
import type { ProfileItemEntry } from "../../bridge/records";

export type ConflictActionKind = "disable_all_but" | "keep_latest";

export interface ConflictAction {
  id: string;
  label: string;
  kind: ConflictActionKind;
  keep?: string;
}

// Keys and values are translation keys and their placeholder values; the dialog fills them in.
export interface ModConflict {
  id: string;
  severity: "error" | "warning";
  title: string;
  reason: { key: string; values: Record<string, string> };
  affected: string[];
  solutions: { key: string; values?: Record<string, string> }[];
  actions?: ConflictAction[];
}

const AFFECTED_LIMIT = 8;
const LOADER_WORDS = ["neoforge", "forge", "fabric", "quilt"];

export function baseName(file: string): string {
  return file.replace(/\.(jar|zip|disabled)$/i, "");
}

export function modKey(file: string): string {
  let key = baseName(file).trim();
  const digit = key.search(/[0-9]/);
  if (digit >= 2) key = key.slice(0, digit);
  return key.replace(/[-_.]+$/, "").trim().toLowerCase();
}

export function fileVersion(file: string): number[] | null {
  const m = /[0-9]+(?:\.[0-9]+){0,4}/.exec(baseName(file));
  return m ? m[0].split(".").map(Number) : null;
}

export function loaderHint(file: string): string | null {
  const name = baseName(file).toLowerCase();
  for (const word of LOADER_WORDS) {
    if (new RegExp(`(^|[-_.])${word}($|[-_.])`).test(name)) return word;
  }
  return null;
}

function compareVersions(a: number[], b: number[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const d = (a[i] ?? 0) - (b[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

export function latestFile(files: string[]): string | undefined {
  let best = files[0];
  let bestVersion = best === undefined ? null : fileVersion(best);
  for (const file of files.slice(1)) {
    const v = fileVersion(file);
    if (!v) continue;
    if (!bestVersion || compareVersions(v, bestVersion) > 0) {
      best = file;
      bestVersion = v;
    }
  }
  return best;
}

export function detectConflicts(items: ProfileItemEntry[], instanceLoader: string): ModConflict[] {
  const byKey = new Map<string, string[]>();
  for (const item of items) {
    if (!item.enabled || !item.name) continue;
    const key = modKey(item.name);
    if (!key) continue;
    byKey.set(key, [...(byKey.get(key) ?? []), item.name]);
  }
  const duplicates: ModConflict[] = [];
  for (const [key, files] of byKey) {
    if (files.length < 2) continue;
    duplicates.push({
      id: `dup:${key}`,
      severity: "error",
      title: "modpacks.conflicts.duplicate.title",
      reason: { key: "modpacks.conflicts.duplicate.reason", values: { name: key } },
      affected: files.slice(0, AFFECTED_LIMIT),
      solutions: [{ key: "modpacks.conflicts.duplicate.solutionDisableExtra" }, { key: "modpacks.conflicts.duplicate.solutionKeepLatest" }],
      actions: [
        { id: "disable_extra", label: "modpacks.conflicts.actions.disableExtra", kind: "disable_all_but" },
        { id: "keep_latest", label: "modpacks.conflicts.actions.keepLatest", kind: "keep_latest", keep: latestFile(files) },
      ],
    });
  }
  const loader = instanceLoader.toLowerCase();
  const loaderConflicts: ModConflict[] = [];
  if (loader && loader !== "vanilla") {
    const hinted = new Map<string, string[]>();
    for (const item of items) {
      if (!item.enabled || !item.name) continue;
      const key = modKey(item.name);
      const hint = key ? loaderHint(item.name) : null;
      if (!hint) continue;
      const hints = hinted.get(key) ?? [];
      if (!hints.includes(hint)) hints.push(hint);
      hinted.set(key, hints);
    }
    for (const [key, hints] of hinted) {
      const affected = (byKey.get(key) ?? []).slice(0, AFFECTED_LIMIT);
      const variants = hints.join(", ");
      if (hints.length >= 2) {
        loaderConflicts.push({
          id: `mixed:${key}`,
          severity: "error",
          title: "modpacks.conflicts.mixedVariants.title",
          reason: { key: "modpacks.conflicts.mixedVariants.reason", values: { variants } },
          affected,
          solutions: [{ key: "modpacks.conflicts.mixedVariants.solutionKeepOne" }, { key: "modpacks.conflicts.mixedVariants.solutionUseUniversal" }],
        });
      } else if (hints[0] !== loader) {
        loaderConflicts.push({
          id: `loader:${key}`,
          severity: "warning",
          title: "modpacks.conflicts.loaderMismatch.title",
          reason: { key: "modpacks.conflicts.loaderMismatch.reason", values: { loader, variants } },
          affected,
          solutions: [
            { key: "modpacks.conflicts.loaderMismatch.solutionPickCorrect", values: { loader } },
            { key: "modpacks.conflicts.loaderMismatch.solutionSwitchLoader" },
          ],
        });
      }
    }
  }
  return [...duplicates, ...loaderConflicts];
}

// The file an action keeps: its own choice for "keep latest", else the first affected file.
export function keptFile(conflict: ModConflict, action: ConflictAction): string | undefined {
  return action.kind === "keep_latest" ? action.keep : conflict.affected[0];
}
