// The news feed's files, fetched from its two bases in turn, and its banners kept in the page
// cache for five minutes.
import type { PageCache } from "../page-cache";
import { BANNER_FILE, BANNERS_CACHE_KEY, bannerImageUrl, parseBanners, type NewsBanner } from "./banners";
import type { Fetch } from "../deps";
import { feedUrls, fetchWithMirrors, type MirrorTimers } from "./mirrors";

export interface NewsFeedDeps {
  fetch: Fetch;
  timers: MirrorTimers;
  now(): number;
  cache: PageCache;
  // The raw-file base, then the CDN mirror.
  bases(): readonly string[];
}

export class NewsFeed {
  constructor(private readonly deps: NewsFeedDeps) {}

  async text(name: string, signal?: AbortSignal): Promise<string> {
    const urls = feedUrls(this.deps.bases(), name, this.deps.now());
    const response = await fetchWithMirrors(urls, { signal }, this.deps.fetch, this.deps.timers);
    return response.text();
  }

  async loadBanners(signal?: AbortSignal): Promise<NewsBanner[]> {
    const banners = parseBanners(await this.text(BANNER_FILE, signal));
    this.deps.cache.set(BANNERS_CACHE_KEY, banners);
    return banners;
  }

  cachedBanners(maxAgeMs: number): NewsBanner[] | undefined {
    return this.deps.cache.get<NewsBanner[]>(BANNERS_CACHE_KEY, maxAgeMs);
  }

  imageUrl(path: string): string {
    return bannerImageUrl(path, this.deps.bases()[0] ?? "");
  }
}
