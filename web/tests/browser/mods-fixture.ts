// Modrinth for the content browser's page tests: requests to the API address are answered by
// routing in the browser (nothing leaves the machine), and recorded.
import type { BrowserContext, Route } from "playwright-core";

export const MODRINTH_API = "http://127.0.0.1:9";
export const MODRINTH_SITE = "http://127.0.0.1:9/site";
export const ENDPOINTS = { modrinthApi: MODRINTH_API, modrinthSite: MODRINTH_SITE, curseforgeSite: "http://127.0.0.1:9/cf" };

export const hit = (id: string, title: string, extra: Record<string, unknown> = {}) => ({
  project_id: id,
  slug: id.toLowerCase(),
  title,
  description: `${title} does things`,
  icon_url: null,
  downloads: 1234567,
  follows: 890,
  author: "dev",
  project_type: "mod",
  ...extra,
});

export const HOSTILE_BODY = [
  "# Sodium",
  'A **fast** renderer. <img src="x" onerror="window.__pwned=1"> <script>window.__pwned=2</script>',
  '<a href="https://h/[<img src="https://a/i.png">](https://x/onmouseover=alert(1)//)">t</a>',
  "[Wiki page](https://wiki.example/sodium) and [bad](javascript:window.__pwned=3)",
  '<div align="center"><img src="asset://localhost/etc/passwd"><a href="https://docs.example/">Docs</a></div>',
].join("\n");

export const PROJECT = {
  id: "AANobbMI",
  slug: "sodium",
  title: "Sodium",
  description: "A modern rendering engine",
  body: HOSTILE_BODY,
  icon_url: null,
  downloads: 5000,
  followers: 77,
  project_type: "mod",
  categories: ["optimization", "client-side"],
  gallery: [
    { url: `${MODRINTH_API}/img/one.png`, title: "One" },
    { url: "asset://localhost/secret.png", title: "Local" },
  ],
  wiki_url: "https://wiki.example/sodium",
  issues_url: null,
  source_url: "https://src.example/sodium",
  discord_url: null,
};

export const version = (id: string, number: string, filename: string, game = ["1.20.1"], loaders = ["fabric"]) => ({
  id,
  version_number: number,
  game_versions: game,
  loaders,
  files: [{ url: `${MODRINTH_API}/files/${filename}`, filename, primary: true }],
});

export interface ModrinthRoutes {
  search?: (query: URLSearchParams) => unknown;
  project?: Record<string, unknown>;
  versions?: Record<string, unknown[]>;
  categories?: unknown[];
  gameVersions?: unknown[];
}

export interface Recorded {
  path: string;
  query: URLSearchParams;
}

const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mP8/x8AAwMB/6X8YkEAAAAASUVORK5CYII=", "base64");

export async function routeModrinth(context: BrowserContext, routes: ModrinthRoutes, seen: Recorded[]): Promise<void> {
  await context.route(`${MODRINTH_API}/**`, async (route: Route) => {
    const url = new URL(route.request().url());
    seen.push({ path: url.pathname, query: url.searchParams });
    const json = (body: unknown, status = 200) => route.fulfill({ status, contentType: "application/json", headers: { "access-control-allow-origin": "*" }, body: JSON.stringify(body) });
    const p = url.pathname;
    if (p.startsWith("/img/")) return route.fulfill({ status: 200, contentType: "image/png", body: PNG });
    if (p === "/v2/search") return json(routes.search?.(url.searchParams) ?? { hits: [], total_hits: 0 });
    if (p === "/v2/tag/category") return json(routes.categories ?? []);
    if (p === "/v2/tag/game_version") return json(routes.gameVersions ?? [{ version: "1.20.1", version_type: "release" }]);
    const versions = /^\/v2\/project\/([^/]+)\/version$/.exec(p);
    if (versions) return json(routes.versions?.[decodeURIComponent(versions[1])] ?? []);
    const project = /^\/v2\/project\/([^/]+)$/.exec(p);
    if (project && routes.project?.[decodeURIComponent(project[1])]) return json(routes.project[decodeURIComponent(project[1])]);
    return json({ error: "not found" }, 404);
  });
}

export const FABRIC_INSTANCE = {
  id: "inst-1",
  name: "Fabric World",
  icon_path: null,
  game_version: "1.20.1",
  loader: "fabric",
  loader_version: "0.15.0",
  created_at: 1700000000,
  play_time_seconds: 0,
  last_played_at: null,
  mods_count: 1,
  resourcepacks_count: 0,
  shaderpacks_count: 0,
  total_size_bytes: 1024,
  directory: "/home/u/.local/share/Quarnel/instances/inst-1",
};
