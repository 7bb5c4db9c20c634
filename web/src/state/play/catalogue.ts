// Catalogue entries of the play screen: their kinds, labels and the version ids they install
// and launch as.
import type { CatalogueEntry, Loader } from "../../bridge/records";
import type { SelectedInstance } from "../instances";

export const LOADERS: Loader[] = ["vanilla", "fabric", "forge", "quilt", "neoforge"];
export const LOADER_NAMES: Record<Loader, string> = {
  vanilla: "Vanilla",
  fabric: "Fabric",
  forge: "Forge",
  quilt: "Quilt",
  neoforge: "NeoForge",
};
export const LOADER_KEY = "selected_loader";
export const versionKey = (loader: Loader) => `selected_version_id_${loader}`;

export function isLoader(value: unknown): value is Loader {
  return typeof value === "string" && (LOADERS as string[]).includes(value);
}

export const isForgeEntry = (e: CatalogueEntry) => Boolean(e.forge_build && e.installer_url);
export const isNeoForgeEntry = (e: CatalogueEntry) => Boolean(e.neoforge_build && e.installer_url);
const isPlain = (e: CatalogueEntry) => !isForgeEntry(e) && !isNeoForgeEntry(e);

export function entryLabel(e: CatalogueEntry): string {
  if (isForgeEntry(e)) return `${e.mc_version} (Forge ${e.forge_build})`;
  if (isNeoForgeEntry(e)) return `${e.mc_version} (NeoForge ${e.neoforge_build})`;
  return e.id;
}

export function jobLabel(e: CatalogueEntry): string {
  if (isForgeEntry(e)) return `Forge ${e.mc_version}-${e.forge_build}`;
  if (isNeoForgeEntry(e)) return `NeoForge ${e.mc_version}-${e.neoforge_build}`;
  return e.id;
}

export interface InstalledView {
  loader: Loader;
  installedIds: string[];
  // Versions whose install began and did not finish: offered to be finished, never played.
  unfinishedIds: string[];
  loaderSet: string[];
  fabricProfile: string | null;
  quiltProfile: string | null;
}

export function isInstalled(view: InstalledView, e: CatalogueEntry | undefined): boolean {
  if (!e) return false;
  if (view.loader === "fabric" && isPlain(e)) return view.fabricProfile !== null || view.loaderSet.includes(e.id);
  if (view.loader === "quilt" && isPlain(e)) return view.quiltProfile !== null || view.loaderSet.includes(e.id);
  return view.installedIds.includes(e.id);
}

// An entry that is not installed because its install stopped on the way.
export function isUnfinished(view: InstalledView, e: CatalogueEntry | undefined): boolean {
  if (!e || isInstalled(view, e)) return false;
  if ((view.loader === "fabric" || view.loader === "quilt") && isPlain(e)) return false;
  return view.unfinishedIds.includes(e.id);
}

// Whether a row of the version list shows as installed.
export function rowInstalled(view: InstalledView, e: CatalogueEntry): boolean {
  return view.loader === "fabric" || view.loader === "quilt" ? view.loaderSet.includes(e.id) : view.installedIds.includes(e.id);
}

export function launchVersionId(view: InstalledView, e: CatalogueEntry): string {
  if (view.loader === "fabric" && view.fabricProfile) return view.fabricProfile;
  if (view.loader === "quilt" && view.quiltProfile) return view.quiltProfile;
  return e.id;
}

export function launchVersionUrl(loader: Loader, e: CatalogueEntry): string | null {
  return loader === "vanilla" && isPlain(e) && e.version_type !== "custom" && e.url ? e.url : null;
}

// The id a NeoForge entry installs as; other entries install as their id.
export function installVersionId(e: CatalogueEntry): string {
  if (!isNeoForgeEntry(e)) return e.id;
  if (e.id.trim()) return e.id;
  if (e.mc_version && e.neoforge_build) return `${e.mc_version}-neoforge-${e.neoforge_build}`;
  throw "invalid NeoForge version";
}

export function looksLikeSnapshot(query: string): boolean {
  const q = query.trim();
  return /^\d{2}w\d{2}[a-z]$/i.test(q) || /^\d+\.\d+(\.\d+)?-(pre\d+|rc\d+|snapshot)/i.test(q);
}

export function filterEntries(entries: CatalogueEntry[], query: string): CatalogueEntry[] {
  const q = query.trim().toLowerCase();
  if (!q) return entries;
  return entries.filter((e) => entryLabel(e).toLowerCase().includes(q) || e.id.toLowerCase().includes(q));
}

// Enter in the search field: the id equal to the query, else the label, else the first row.
export function pickByQuery(entries: CatalogueEntry[], query: string): CatalogueEntry | undefined {
  const q = query.trim().toLowerCase();
  if (!q) return undefined;
  return (
    entries.find((e) => e.id.toLowerCase() === q) ??
    entries.find((e) => entryLabel(e).toLowerCase() === q) ??
    filterEntries(entries, query)[0]
  );
}

type InstanceVersion = Pick<SelectedInstance, "game_version" | "loader" | "loader_version">;

// Whether the entry is a version the instance runs on.
function entryMatchesInstance(e: CatalogueEntry, instance: InstanceVersion): boolean {
  const game = instance.game_version;
  const lv = instance.loader_version?.trim() || undefined;
  if (isForgeEntry(e)) {
    return lv ? e.id === `${game}-forge-${lv}` || (e.mc_version === game && e.forge_build === lv) : e.mc_version === game || e.id === game;
  }
  if (isNeoForgeEntry(e)) {
    return lv ? e.id === `${game}-neoforge-${lv}` || (e.mc_version === game && e.neoforge_build === lv) : e.mc_version === game || e.id === game;
  }
  return e.id === game;
}

// The catalogue entry an instance runs on.
export function entryForInstance(entries: CatalogueEntry[], instance: InstanceVersion): CatalogueEntry | undefined {
  return entries.find((e) => entryMatchesInstance(e, instance));
}

// Whether the entry, under the loader chosen, is the instance's own version (a loader that is
// none of the five is not compared).
export function isInstanceVersion(loader: Loader, e: CatalogueEntry, instance: InstanceVersion): boolean {
  if (isLoader(instance.loader) && instance.loader !== loader) return false;
  return entryMatchesInstance(e, instance);
}

// How a version reads in a sentence: the entry's label, with the loader of a plain entry.
export function versionText(loader: Loader, e: CatalogueEntry): string {
  return loader === "vanilla" || !isPlain(e) ? entryLabel(e) : `${e.id} ${LOADER_NAMES[loader]}`;
}

// How an instance's version reads in a sentence.
export function instanceVersionText(instance: InstanceVersion): string {
  const lv = instance.loader_version?.trim();
  if (!isLoader(instance.loader) || instance.loader === "vanilla") return instance.game_version;
  return `${instance.game_version} ${LOADER_NAMES[instance.loader]}${lv ? ` ${lv}` : ""}`;
}

// The version id an instance launches as without installing anything; undefined names the
// loader whose profile is missing.
export function quickLaunchVersion(instance: Pick<SelectedInstance, "game_version" | "loader" | "loader_version">): {
  plain?: string;
  needs?: "fabric" | "quilt";
} {
  const lv = instance.loader_version?.trim();
  if (instance.loader === "fabric") return { needs: "fabric" };
  if (instance.loader === "quilt") return { needs: "quilt" };
  if (instance.loader === "forge" && lv) return { plain: `${instance.game_version}-forge-${lv}` };
  if (instance.loader === "neoforge" && lv) return { plain: `${instance.game_version}-neoforge-${lv}` };
  return { plain: instance.game_version };
}
