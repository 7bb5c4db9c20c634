// The Modrinth API as the page reaches it itself: GET requests under the API's base address,
// each tied to an abort signal, their answers kept a while (./answer-cache). Keys and slugs are
// percent-encoded into the path.
import type { Fetch } from "../deps";
import { AnswerCache } from "./answer-cache";

export class ModrinthApi {
  private readonly answers: AnswerCache;

  constructor(
    private readonly fetch: Fetch,
    private readonly base: () => string,
    now: () => number,
  ) {
    this.answers = new AnswerCache(now);
  }

  private url(path: string, query: URLSearchParams | null): string {
    const search = query && [...query.keys()].length > 0 ? `?${query.toString()}` : "";
    return `${this.base()}${path}${search}`;
  }

  async get(path: string, query: URLSearchParams | null, signal: AbortSignal): Promise<unknown> {
    const url = this.url(path, query);
    const kept = this.answers.get(url);
    if (kept !== undefined) return kept;
    const response = await this.fetch(url, { signal });
    if (!response.ok) throw new Error(`Modrinth HTTP ${response.status}`);
    const body = await response.text();
    const value: unknown = JSON.parse(body);
    this.answers.put(url, value, body.length);
    return value;
  }

  // A project's whole version list when an earlier answer holds it (no request), else undefined.
  keptVersions(key: string): unknown {
    return this.answers.get(this.url(`/v2/project/${encodeURIComponent(key)}/version`, null));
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
