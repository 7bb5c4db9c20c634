// A .mrpack imported with some of its files missing: the page's words lead, and each file that did
// not arrive follows beneath with the reason the native side gave (the first few of a long list).
import type { MrpackImported } from "../bridge/records";

export const LISTED_MISSING = 8;

export interface MissingFilesNotice {
  key: string;
  values: { count: number };
  detail: string;
}

export function missingFilesNotice(imported: MrpackImported, t: (key: string, values?: Record<string, unknown>) => string): MissingFilesNotice | null {
  const missing = Array.isArray(imported.failed_files) ? imported.failed_files : [];
  if (missing.length === 0) return null;
  const lines = missing.slice(0, LISTED_MISSING).map((f) => `${f.path}: ${f.reason}`);
  if (missing.length > LISTED_MISSING) lines.push(t("modpacks.import.filesMissingMore", { count: missing.length - LISTED_MISSING }));
  return { key: "modpacks.import.filesMissing", values: { count: missing.length }, detail: lines.join("\n") };
}
