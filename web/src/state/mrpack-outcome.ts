// A .mrpack imported with some of its files missing: the page's words lead, and each file that did
// not arrive follows beneath with the reason the native side gave (the first few of a long list).
import type { MrpackFilesOutcome, MrpackMissingFile } from "../bridge/records";

export const LISTED_MISSING = 8;

type Translate = (key: string, values?: Record<string, unknown>) => string;

export interface MissingFilesNotice {
  key: string;
  values: { count: number };
  detail: string;
}

// One line per file, "path: reason", and how many more past the first few.
export function missingFileLines(files: MrpackMissingFile[], t: Translate): string {
  const lines = files.slice(0, LISTED_MISSING).map((f) => `${f.path}: ${f.reason}`);
  if (files.length > LISTED_MISSING) lines.push(t("modpacks.import.filesMissingMore", { count: files.length - LISTED_MISSING }));
  return lines.join("\n");
}

export function missingFilesNotice(outcome: MrpackFilesOutcome, t: Translate): MissingFilesNotice | null {
  const missing = Array.isArray(outcome.failed_files) ? outcome.failed_files : [];
  if (missing.length === 0) return null;
  return { key: "modpacks.import.filesMissing", values: { count: missing.length }, detail: missingFileLines(missing, t) };
}
