// The version list of each loader as the services last answered it, kept in the page's storage
// so the play screen shows it at start before any answer comes.
import type { CatalogueEntry, Loader } from "../../bridge/records";
import type { KeyValueStorage } from "../deps";

export const storedCatalogueKey = (loader: Loader, snapshots: boolean, alpha: boolean) => `catalogue_${loader}_${snapshots ? "s" : ""}${alpha ? "a" : ""}`;

// The stored list and its text; null without one or when it does not read as entries.
export function readStoredCatalogue(storage: Pick<KeyValueStorage, "get">, key: string): { entries: CatalogueEntry[]; text: string } | null {
  const text = storage.get(key);
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    if (!Array.isArray(value) || value.length === 0) return null;
    if (!value.every((e) => typeof e === "object" && e !== null && typeof (e as { id?: unknown }).id === "string")) return null;
    return { entries: value as CatalogueEntry[], text };
  } catch {
    return null;
  }
}
