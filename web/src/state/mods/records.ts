// The content browser's records and fixed tables: providers, content types, sorts, filters.
export type Provider = "modrinth" | "curseforge";
export type ContentType = "mod" | "resourcepack" | "shader" | "modpack";
export type SortId = "relevance" | "downloads" | "popularity" | "updated" | "newest";
export type Environment = "any" | "required" | "optional" | "unsupported";
export type LoaderFilter = "any" | "forge" | "fabric" | "quilt" | "neoforge";
export type Layout = "list" | "grid";
export type Source = "catalog" | "recent";

export const PROVIDERS: Provider[] = ["modrinth", "curseforge"];

export const CONTENT_TYPES: { type: ContentType; label: string; folder: "mods" | "resourcepacks" | "shaderpacks" | null }[] = [
  { type: "mod", label: "mods.tab.mods", folder: "mods" },
  { type: "resourcepack", label: "mods.tab.resources", folder: "resourcepacks" },
  { type: "shader", label: "mods.tab.shaders", folder: "shaderpacks" },
  { type: "modpack", label: "mods.tab.modpacks", folder: null },
];

export function contentFolder(type: ContentType) {
  return CONTENT_TYPES.find((c) => c.type === type)?.folder ?? null;
}

export const SORTS: { id: SortId; modrinth: string; curseforge: number }[] = [
  { id: "relevance", modrinth: "relevance", curseforge: 1 },
  { id: "downloads", modrinth: "downloads", curseforge: 6 },
  { id: "popularity", modrinth: "downloads", curseforge: 2 },
  { id: "updated", modrinth: "updated", curseforge: 3 },
  { id: "newest", modrinth: "newest", curseforge: 11 },
];
export const DEFAULT_SORT: SortId = "downloads";

export function sortEntry(id: string) {
  return SORTS.find((s) => s.id === id) ?? SORTS.find((s) => s.id === DEFAULT_SORT)!;
}

export const ENVIRONMENTS: Environment[] = ["any", "required", "optional", "unsupported"];
export const LOADER_MENU: LoaderFilter[] = ["forge", "fabric", "quilt", "neoforge", "any"];
export const LOADER_NAMES: Record<Exclude<LoaderFilter, "any">, string> = { forge: "Forge", fabric: "Fabric", quilt: "Quilt", neoforge: "NeoForge" };

export const LOADER_LIKE_CATEGORIES = new Set(["fabric", "forge", "neoforge", "quilt", "liteloader", "modloader", "rift", "datapack", "iris", "optifine", "canvas", "vanilla"]);

export const PAGE_SIZE = 30;

export interface ContentProject {
  key: string;
  slug: string;
  title: string;
  description: string;
  icon_url?: string;
  downloads: number;
  follows: number;
  author: string;
  project_type: string;
}

export interface ProjectLinks {
  website?: string;
  wiki?: string;
  issues?: string;
  source?: string;
  discord?: string;
}

export interface ProjectDetail {
  key: string;
  slug: string;
  title: string;
  summary: string;
  body: string;
  bodyFormat: "markdown" | "html";
  icon_url?: string;
  downloads: number;
  follows: number;
  author: string;
  project_type: string;
  categories: string[];
  gallery: { url: string; title: string }[];
  links: ProjectLinks;
}

export interface VersionRow {
  id: string;
  version_number: string;
  game_versions: string[];
  loaders: string[];
  file_url: string;
  filename: string;
}

export interface RecentProject {
  provider: string;
  id: string;
  slug: string;
  title: string;
  iconUrl: string;
  contentType: string;
  savedAt: number;
}

export interface CategoryOption {
  id: string;
  name: string;
  slug: string;
}

// The raw versions of the open project, as each provider answers them.
export interface ModrinthVersion {
  id: string;
  version_number: string;
  game_versions: string[];
  loaders: string[];
  files: { url: string; filename: string; primary: boolean }[];
}

export interface CurseforgeFile {
  id: number;
  displayName: string;
  fileName: string;
  downloadUrl: string | null;
  gameVersions: string[];
  loaders: string[];
}

export type RawVersions = { provider: "modrinth"; list: ModrinthVersion[] } | { provider: "curseforge"; list: CurseforgeFile[] };

export interface ImportProgress {
  phase: string;
  current?: number | null;
  total?: number | null;
  message?: string | null;
}

// Values of an answer read defensively: outside services may leave anything out.
export const record = (v: unknown): Record<string, unknown> => (typeof v === "object" && v !== null ? (v as Record<string, unknown>) : {});
export const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
export const text = (v: unknown): string => (typeof v === "string" ? v : "");
export const count = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);
export const texts = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : []);
export const optionalText = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);

// Remote pictures are shown only from http and https addresses; anything else (asset, data, blob)
// gets the placeholder, so an answer never makes the page load a local file.
export function remoteImage(url: string | null | undefined): string | undefined {
  return typeof url === "string" && /^https?:\/\//i.test(url.trim()) ? url.trim() : undefined;
}
