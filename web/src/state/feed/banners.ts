// The banners of the news feed ("banner.json"): read leniently, since the file is written by
// hand, and kept in the page cache for the play screen and the update popup.
import { listIn } from "./lists";

export interface NewsBanner {
  imageUrl: string;
  // "popup" marks the update popup's artwork.
  type?: string;
  title?: string;
  subtitle?: string;
  link?: string;
  // A server address to launch into, from `ip`, `IP`, `Ip` or `serverIp`.
  ip?: string;
  [other: string]: unknown;
}

export const BANNERS_CACHE_KEY = "play-banners";
export const BANNER_CACHE_MAX_AGE_MS = 5 * 60 * 1000;
export const BANNER_FILE = "banner.json";
export const INVALID_BANNER_FORMAT = "Invalid banner format";

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

// "https://play.example.org:25565/path?x" → "play.example.org:25565".
export function normalizeServerAddress(value: unknown): string {
  if (typeof value !== "string") return "";
  const address = value.trim().replace(/^https?:\/\//i, "");
  const cut = address.search(/[/?#]/);
  return (cut >= 0 ? address.slice(0, cut) : address).trim();
}

function serverAddress(entry: Record<string, unknown>): string | undefined {
  for (const key of ["ip", "IP", "Ip", "serverIp"]) {
    const address = normalizeServerAddress(entry[key]);
    if (address) return address;
  }
  return undefined;
}

function toBanner(entry: unknown): NewsBanner | undefined {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return undefined;
  const raw = entry as Record<string, unknown>;
  const imageUrl = text(raw.imageUrl)?.trim();
  if (!imageUrl) return undefined;
  // Only texts are taken for what the page shows, never another kind of value.
  const banner: NewsBanner = { ...raw, imageUrl, title: text(raw.title), subtitle: text(raw.subtitle), link: text(raw.link) };
  const type = text(raw.type)?.trim();
  banner.type = type || undefined;
  banner.ip = serverAddress(raw);
  return banner;
}

export function bannersFrom(value: unknown): NewsBanner[] {
  const single = typeof value === "object" && value !== null && "imageUrl" in value ? [value] : [];
  const entries = listIn(value, ["banners"]) ?? single;
  return entries.map(toBanner).filter((b): b is NewsBanner => b !== undefined);
}

const VALUE_OR_CLOSE = /"(?:[^"\\]|\\.)*"|\btrue\b|\bfalse\b|\bnull\b|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?|[}\]]/g;
const LINE_GAP = /^[ \t]*\r?\n[ \t]*/;
const NEXT_AFTER: Record<string, string> = { "}": "{", "]": "[" };

// Commas that hand-written lines lack: after a value followed by a line break and a quote,
// between "}" and "{" and between "]" and "[" on consecutive lines. Strings are matched whole,
// so nothing inside one is touched.
export function insertMissingCommas(source: string): string {
  let out = "";
  let copied = 0;
  for (const match of source.matchAll(VALUE_OR_CLOSE)) {
    const end = (match.index ?? 0) + match[0].length;
    const gap = LINE_GAP.exec(source.slice(end));
    if (!gap) continue;
    const next = source[end + gap[0].length];
    if (next !== (NEXT_AFTER[match[0]] ?? '"')) continue;
    out += `${source.slice(copied, end)},`;
    copied = end;
  }
  return out + source.slice(copied);
}

// The last resort: a comma after every string that ends a line before another string.
export function commaAfterLineEndingStrings(source: string): string {
  return source.replace(/"(\s*\r?\n\s*")/g, '",$1');
}

function parse(source: string): { banners: NewsBanner[] } | { error: unknown } {
  try {
    const banners = bannersFrom(JSON.parse(source));
    return banners.length > 0 ? { banners } : { error: new Error(INVALID_BANNER_FORMAT) };
  } catch (error) {
    return { error };
  }
}

export function parseBanners(source: string): NewsBanner[] {
  let first = parse(source);
  if ("error" in first && first.error instanceof SyntaxError) first = parse(insertMissingCommas(source));
  if ("banners" in first) return first.banners;
  const last = parse(commaAfterLineEndingStrings(source));
  if ("banners" in last) return last.banners;
  throw first.error;
}

export function isPopupBanner(banner: NewsBanner): boolean {
  return banner.type === "popup";
}

// An http or https image is used as it is; any other path lies in the feed's first base.
export function bannerImageUrl(path: string, firstBase: string): string {
  if (/^https?:\/\//i.test(path)) return path;
  const base = firstBase.endsWith("/") ? firstBase : `${firstBase}/`;
  return base + path.replace(/^\.?\//, "");
}
