// The four keys the content browser keeps in local storage, and the recently viewed list.
import type { KeyValueStorage } from "../deps";
import { DEFAULT_SORT, SORTS, type Layout, type Provider, type RecentProject, type SortId } from "./records";

export const PROVIDER_KEY = "mods_content_provider";
export const SORT_KEY = "mods_sort";
export const LAYOUT_KEY = "mods_layout";
export const RECENT_KEY = "mods_recent";
export const RECENT_LIMIT = 20;

export function readProvider(storage: KeyValueStorage): Provider {
  return storage.get(PROVIDER_KEY) === "curseforge" ? "curseforge" : "modrinth";
}

export function readSort(storage: KeyValueStorage): SortId {
  const value = storage.get(SORT_KEY);
  return SORTS.some((s) => s.id === value) ? (value as SortId) : DEFAULT_SORT;
}

export function readLayout(storage: KeyValueStorage): Layout {
  return storage.get(LAYOUT_KEY) === "grid" ? "grid" : "list";
}

const same = (a: Pick<RecentProject, "provider" | "id">, b: Pick<RecentProject, "provider" | "id">) => a.provider === b.provider && a.id === b.id;

// Entries without a text provider, id or title are dropped; repeats and entries past the limit
// are dropped too, so a list edited by hand never grows the screen.
export function readRecent(storage: KeyValueStorage): RecentProject[] {
  let value: unknown;
  try {
    value = JSON.parse(storage.get(RECENT_KEY) ?? "[]");
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const out: RecentProject[] = [];
  for (const entry of value) {
    if (typeof entry !== "object" || entry === null) continue;
    const e = entry as Record<string, unknown>;
    if (typeof e.provider !== "string" || typeof e.id !== "string" || typeof e.title !== "string") continue;
    const item: RecentProject = {
      provider: e.provider,
      id: e.id,
      slug: typeof e.slug === "string" ? e.slug : "",
      title: e.title,
      iconUrl: typeof e.iconUrl === "string" ? e.iconUrl : "",
      contentType: typeof e.contentType === "string" ? e.contentType : "",
      savedAt: typeof e.savedAt === "number" ? e.savedAt : 0,
    };
    if (!out.some((o) => same(o, item))) out.push(item);
    if (out.length === RECENT_LIMIT) break;
  }
  return out;
}

export function addRecent(list: RecentProject[], entry: RecentProject): RecentProject[] {
  return [entry, ...list.filter((e) => !same(e, entry))].slice(0, RECENT_LIMIT);
}

export function writeRecent(storage: KeyValueStorage, list: RecentProject[]): void {
  storage.set(RECENT_KEY, JSON.stringify(list));
}
