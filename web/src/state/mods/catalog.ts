// The catalog page of each provider: the Modrinth search query and the CurseForge search
// arguments built from the filters, and the hits turned into cards.
import type { CommandArgs } from "../../bridge/commands";
import { count, PAGE_SIZE, remoteImage, sortEntry, text, type ContentProject, type ContentType, type Environment, type LoaderFilter, record } from "./records";

export interface CatalogFilters {
  type: ContentType;
  search: string; // the debounced copy
  gameVersion: string;
  loader: LoaderFilter;
  page: number;
  sort: string;
  categories: string[];
  client: Environment;
  server: Environment;
}

export function modrinthFacets(f: CatalogFilters): string[][] {
  const facets = [[`project_type:${f.type}`]];
  const version = f.gameVersion.trim();
  if (version) facets.push([`versions:${version}`]);
  if (f.type === "mod" && f.loader !== "any") facets.push([`categories:${f.loader}`]);
  for (const id of f.categories) if (id) facets.push([`categories:${id}`]);
  if (f.client !== "any") facets.push([`client_side:${f.client}`]);
  if (f.server !== "any") facets.push([`server_side:${f.server}`]);
  return facets;
}

// The query of GET /v2/search, in the order the service is asked.
export function modrinthSearchQuery(f: CatalogFilters): URLSearchParams {
  const query = new URLSearchParams({ limit: String(PAGE_SIZE), index: sortEntry(f.sort).modrinth, offset: String(f.page * PAGE_SIZE) });
  const search = f.search.trim();
  if (search) query.set("query", search);
  query.set("facets", JSON.stringify(modrinthFacets(f)));
  return query;
}

export function curseforgeSearchArgs(f: CatalogFilters): CommandArgs<"curseforge_search_mods"> {
  const first = f.categories[0];
  const category = first !== undefined && /^\d+$/.test(first.trim()) ? Number(first) : null;
  return {
    contentType: f.type,
    searchFilter: f.search,
    gameVersion: f.gameVersion,
    loader: f.loader,
    index: f.page * PAGE_SIZE,
    pageSize: PAGE_SIZE,
    sortField: sortEntry(f.sort).curseforge,
    categoryId: category,
  };
}

export function modrinthCard(hit: unknown): ContentProject {
  const h = record(hit);
  return {
    key: text(h.project_id),
    slug: text(h.slug),
    title: text(h.title),
    description: text(h.description),
    icon_url: remoteImage(h.icon_url as string),
    downloads: count(h.downloads),
    follows: count(h.follows),
    author: text(h.author),
    project_type: text(h.project_type),
  };
}

export function curseforgeCard(hit: unknown, type: ContentType): ContentProject {
  const h = record(hit);
  return {
    key: typeof h.id === "number" ? String(h.id) : text(h.id),
    slug: text(h.slug),
    title: text(h.name),
    description: text(h.summary),
    icon_url: remoteImage(h.thumbnailUrl as string),
    downloads: count(h.downloadCount),
    follows: 0,
    author: text(h.author),
    project_type: type,
  };
}

export interface CatalogPage {
  hits: ContentProject[];
  total: number;
}

// Hits beyond one page are never shown, whatever the answer holds.
export function modrinthPage(answer: unknown): CatalogPage {
  const a = record(answer);
  const hits = (Array.isArray(a.hits) ? a.hits : []).slice(0, PAGE_SIZE).map(modrinthCard);
  return { hits, total: typeof a.total_hits === "number" ? a.total_hits : hits.length };
}

export function curseforgePage(answer: unknown, type: ContentType): CatalogPage {
  const a = record(answer);
  const hits = (Array.isArray(a.hits) ? a.hits : []).slice(0, PAGE_SIZE).map((h) => curseforgeCard(h, type));
  return { hits, total: typeof a.totalCount === "number" ? a.totalCount : hits.length };
}
