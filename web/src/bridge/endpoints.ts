// Base addresses of the outside services the page reaches itself. The launcher window hands over
// the native side's table (so its environment variables point the page at a fake too); outside
// the window the public services are used.
import { nativeMeta } from "./internals";

export interface Endpoints {
  readonly modrinthApi: string;
  readonly modrinthSite: string;
  readonly curseforgeSite: string;
  readonly elySkins: string;
  readonly skinRender: string;
  // The news feed's two bases: the repository's raw files, then its CDN mirror.
  readonly newsFeed: string;
  readonly newsMirror: string;
}

export const DEFAULT_ENDPOINTS: Endpoints = {
  modrinthApi: "https://api.modrinth.com",
  modrinthSite: "https://modrinth.com",
  curseforgeSite: "https://www.curseforge.com",
  elySkins: "https://skinsystem.ely.by",
  skinRender: "https://visage.surgeplay.com",
  newsFeed: "https://raw.githubusercontent.com/quarnel/news/main",
  newsMirror: "https://cdn.jsdelivr.net/gh/quarnel/news@main",
};

// Each address without a trailing "/"; a missing or blank value keeps the default.
export function endpoints(): Endpoints {
  const given = nativeMeta()?.endpoints ?? {};
  const out: Record<string, string> = { ...DEFAULT_ENDPOINTS };
  for (const key of Object.keys(DEFAULT_ENDPOINTS)) {
    const value = given[key];
    if (typeof value !== "string") continue;
    const trimmed = value.trim().replace(/\/+$/, "");
    if (trimmed) out[key] = trimmed;
  }
  return out as unknown as Endpoints;
}
