// The versions tab's rows: catalogue entries of one loader, their game version and installed state.
import type { ForgeVersionSummary, Loader, NeoForgeVersionSummary, VersionSummary } from "../../bridge/records";

export interface VersionRow {
  id: string;
  version_type: string;
  release_time: string;
  url?: string;
  installer_url?: string;
  loader: Loader;
}

export interface InstalledSets {
  ids: string[];
  fabric: string[];
  quilt: string[];
}

export const EMPTY_INSTALLED: InstalledSets = { ids: [], fabric: [], quilt: [] };

export function forgeRows(list: (ForgeVersionSummary | NeoForgeVersionSummary)[], loader: "forge" | "neoforge"): VersionRow[] {
  return list.map((e) => ({ id: e.id, installer_url: e.installer_url, version_type: loader, loader, release_time: "" }));
}

export function catalogueRows(list: VersionSummary[], loader: Loader): VersionRow[] {
  return list.map((e) => ({ id: e.id, version_type: e.version_type, release_time: e.release_time ?? "", url: e.url || undefined, loader }));
}

export function gameVersionOf(row: VersionRow): string {
  const marker = row.loader === "forge" ? "-forge-" : row.loader === "neoforge" ? "-neoforge-" : null;
  if (!marker) return row.id;
  const at = row.id.indexOf(marker);
  return at < 0 ? row.id : row.id.slice(0, at);
}

export function isInstalled(row: VersionRow, sets: InstalledSets): boolean {
  if (row.loader === "fabric") return sets.fabric.includes(row.id);
  if (row.loader === "quilt") return sets.quilt.includes(row.id);
  return sets.ids.includes(row.id);
}

export function forgeInstallerUrl(mirror: string, game: string, build: string): string {
  return `${mirror}/net/minecraftforge/forge/${game}-${build}/forge-${game}-${build}-installer.jar`;
}

// The version filter's list for a search text.
export function filterIds(rows: VersionRow[], search: string): string[] {
  const q = search.trim().toLowerCase();
  return rows.map((r) => r.id).filter((id) => id.toLowerCase().includes(q));
}

// Enter in the filter's search: the id equal to the text ignoring case, else the first listed.
export function pickOnEnter(rows: VersionRow[], search: string): string | null {
  const exact = rows.find((r) => r.id.toLowerCase() === search.trim().toLowerCase());
  if (exact) return exact.id;
  return filterIds(rows, search)[0] ?? null;
}
