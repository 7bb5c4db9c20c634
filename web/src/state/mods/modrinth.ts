// The Modrinth API as the page reaches it itself: GET requests under the API's base address,
// each tied to an abort signal. Keys and slugs are percent-encoded into the path.
import type { Fetch } from "../deps";

export class ModrinthApi {
  constructor(
    private readonly fetch: Fetch,
    private readonly base: () => string,
  ) {}

  async get(path: string, query: URLSearchParams | null, signal: AbortSignal): Promise<unknown> {
    const search = query && [...query.keys()].length > 0 ? `?${query.toString()}` : "";
    const response = await this.fetch(`${this.base()}${path}${search}`, { signal });
    if (!response.ok) throw new Error(`Modrinth HTTP ${response.status}`);
    return response.json();
  }

  search(query: URLSearchParams, signal: AbortSignal) {
    return this.get("/v2/search", query, signal);
  }

  project(key: string, signal: AbortSignal) {
    return this.get(`/v2/project/${encodeURIComponent(key)}`, null, signal);
  }

  versions(key: string, filters: { gameVersion?: string; loader?: string }, signal: AbortSignal) {
    const query = new URLSearchParams();
    if (filters.gameVersion) query.set("game_versions", JSON.stringify([filters.gameVersion]));
    if (filters.loader) query.set("loaders", JSON.stringify([filters.loader]));
    return this.get(`/v2/project/${encodeURIComponent(key)}/version`, query, signal);
  }

  categories(signal: AbortSignal) {
    return this.get("/v2/tag/category", null, signal);
  }

  gameVersions(signal: AbortSignal) {
    return this.get("/v2/tag/game_version", null, signal);
  }
}
