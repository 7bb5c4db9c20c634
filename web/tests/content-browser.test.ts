import { describe, expect, it } from "vitest";
import { DEFAULT_ENDPOINTS } from "../src/bridge/endpoints";
import { curseforgeSearchArgs, modrinthSearchQuery, type CatalogFilters } from "../src/state/mods/catalog";
import { categoryOptions, releaseVersions } from "../src/state/mods/filters";
import { ANSWER_CACHE_CHARS, ANSWER_CACHE_ENTRIES, ANSWER_MAX_AGE_MS, AnswerCache } from "../src/state/mods/answer-cache";
import { ContentBrowser, SEARCH_DEBOUNCE_MS, type BrowserHost } from "../src/state/mods/browser";
import { FILE_NAME_CHARS, FileNameIndex } from "../src/state/mods/file-names";
import { dependenciesOutcome, failureOutcome, progressPercent } from "../src/state/mods/install-outcome";
import { addRecent, readRecent } from "../src/state/mods/preferences";
import { curseforgeDetail, modrinthDetail, projectSiteUrl } from "../src/state/mods/project";
import { SORTS, type ContentProject } from "../src/state/mods/records";
import { gameVersionsText, versionRows } from "../src/state/mods/versions";
import { deferred, fakeDeps, settle, type Handler } from "./fake-deps";

const SITES = { modrinthSite: "https://m.site", curseforgeSite: "https://c.site" };
const filters = (patch: Partial<CatalogFilters> = {}): CatalogFilters => ({ type: "mod", search: "", gameVersion: "", loader: "any", page: 0, sort: "downloads", categories: [], client: "any", server: "any", ...patch });
const card = (key: string, patch: Partial<ContentProject> = {}): ContentProject => ({ key, slug: key.toLowerCase(), title: key, description: "d", downloads: 1, follows: 0, author: "", project_type: "mod", ...patch });

describe("catalog queries", () => {
  it.each([
    ["plain", filters(), "limit=30&index=downloads&offset=0&facets=[[\"project_type:mod\"]]"],
    [
      "every filter in order",
      filters({ search: "  sodium extra ", gameVersion: " 1.20.1 ", loader: "fabric", page: 2, sort: "newest", categories: ["optimization", "", "utility"], client: "required", server: "unsupported" }),
      'limit=30&index=newest&offset=60&query=sodium extra&facets=[["project_type:mod"],["versions:1.20.1"],["categories:fabric"],["categories:optimization"],["categories:utility"],["client_side:required"],["server_side:unsupported"]]',
    ],
    ["the loader only for mods", filters({ type: "shader", loader: "fabric", search: "   " }), 'limit=30&index=downloads&offset=0&facets=[["project_type:shader"]]'],
  ])("Modrinth: %s", (_, f, query) => {
    expect(decodeURIComponent(modrinthSearchQuery(f).toString().replace(/\+/g, " "))).toBe(query);
  });

  it.each([
    ["any, first category", filters({ categories: ["12", "13"], search: " jei " }), { searchFilter: " jei ", loader: "any", categoryId: 12, sortField: 6, index: 0 }],
    ["a category that is not a number", filters({ categories: ["magic"], page: 1, sort: "updated", loader: "forge", gameVersion: "1.20.1" }), { categoryId: null, index: 30, sortField: 3, loader: "forge", gameVersion: "1.20.1" }],
  ])("CurseForge: %s", (_, f, args) => {
    expect(curseforgeSearchArgs(f)).toMatchObject({ contentType: "mod", pageSize: 30, ...args });
  });

  it("maps every sort to both providers", () => {
    expect(SORTS.map((s) => [s.id, s.modrinth, s.curseforge])).toEqual([
      ["relevance", "relevance", 1],
      ["downloads", "downloads", 6],
      ["popularity", "downloads", 2],
      ["updated", "updated", 3],
      ["newest", "newest", 11],
    ]);
    expect(modrinthSearchQuery(filters({ sort: "bogus" })).get("index")).toBe("downloads");
  });
});

describe("filters from the providers", () => {
  it("offers Modrinth categories of the type without loader names, by shown name; CurseForge as returned", () => {
    const answer = [
      { name: "world-gen", project_type: "mod" },
      { name: "fabric", project_type: "mod" },
      { name: "adventure", project_type: "mod" },
      { name: "decoration", project_type: "resourcepack" },
    ];
    expect(categoryOptions("modrinth", "mod", answer)).toEqual([
      { id: "adventure", name: "adventure", slug: "adventure" },
      { id: "world-gen", name: "world gen", slug: "world-gen" },
    ]);
    expect(categoryOptions("curseforge", "mod", [{ id: 9, name: "Tech", slug: "" }, { id: 3, name: "Magic", slug: "magic" }])).toEqual([
      { id: "9", name: "Tech", slug: "9" },
      { id: "3", name: "Magic", slug: "magic" },
    ]);
    expect(categoryOptions("curseforge", "mod", null)).toEqual([]);
  });

  it("keeps Modrinth releases in API order", () => {
    expect(releaseVersions("modrinth", [{ version: "1.21", version_type: "release" }, { version: "24w10a", version_type: "snapshot" }, { version: "1.20.1", version_type: "release" }])).toEqual(["1.21", "1.20.1"]);
  });
});

describe("project pages and versions", () => {
  it("maps a Modrinth project, the card's author winning", () => {
    const detail = modrinthDetail({ id: "AA", slug: "sod", title: "Sod", description: "", body: "", icon_url: "data:x", downloads: 5, followers: 2, categories: ["a", ""], gallery: [{ url: "https://g/1.png", title: "t" }, { url: "blob:x" }], wiki_url: "https://w" }, card("AA", { author: "me", description: "card text" }), "mod", SITES);
    expect(detail).toMatchObject({ key: "AA", summary: "card text", body: "", bodyFormat: "markdown", icon_url: undefined, follows: 2, author: "me", project_type: "mod", categories: ["a"], gallery: [{ url: "https://g/1.png", title: "t" }] });
    expect(detail.links).toEqual({ website: "https://m.site/mod/sod", wiki: "https://w", issues: undefined, source: undefined, discord: undefined });
  });

  it("maps a CurseForge project", () => {
    const detail = curseforgeDetail({ id: 42, name: "JEI", summary: "", description: "<p>x</p>", thumbnailUrl: "https://i/t.png", downloadCount: 7, author: "", categories: [{ name: "Tech" }], screenshots: [{ url: "https://s/1.png", title: null }], websiteUrl: "https://c/jei" }, card("42", { slug: "" }), "modpack");
    expect(detail).toMatchObject({ key: "42", slug: "42", title: "JEI", summary: "d", body: "<p>x</p>", bodyFormat: "html", icon_url: "https://i/t.png", author: "—", project_type: "modpack", categories: ["Tech"], gallery: [{ url: "https://s/1.png", title: "" }] });
  });

  it.each([
    ["modrinth", "mod", "a b", "https://m.site/mod/a%20b"],
    ["curseforge", "resourcepack", "x", "https://c.site/minecraft/texture-packs/x"],
    ["curseforge", "shader", "x", "https://c.site/minecraft/customization/x"],
    ["curseforge", "modpack", "x", "https://c.site/minecraft/modpacks/x"],
    ["curseforge", "mod", "x", "https://c.site/minecraft/mc-mods/x"],
  ] as const)("site address %s %s", (provider, type, slug, url) => {
    expect(projectSiteUrl(SITES, provider, type, slug)).toBe(url);
  });

  it("filters version rows by game version and, for mods, loader", () => {
    const mr = { provider: "modrinth" as const, list: [
      { id: "a", version_number: "1", game_versions: ["1.20.1"], loaders: ["forge"], files: [{ url: "u1", filename: "f1", primary: false }, { url: "u2", filename: "f2", primary: true }] },
      { id: "b", version_number: "2", game_versions: ["1.20.1"], loaders: ["fabric"], files: [] },
      { id: "c", version_number: "3", game_versions: ["1.19"], loaders: ["fabric"], files: [] },
    ] };
    expect(versionRows(mr, { type: "mod", gameVersion: "1.20.1", loader: "fabric" }).map((r) => [r.id, r.file_url, r.filename])).toEqual([["b", "", ""]]);
    expect(versionRows(mr, { type: "resourcepack", gameVersion: "1.20.1", loader: "fabric" }).map((r) => [r.id, r.filename])).toEqual([["a", "f2"], ["b", ""]]);
    const cf = { provider: "curseforge" as const, list: [
      { id: 1, displayName: "One", fileName: "one.jar", downloadUrl: null, gameVersions: [], loaders: [] },
      { id: 2, displayName: "Two", fileName: "two.jar", downloadUrl: "https://d/two.jar", gameVersions: ["1.19"], loaders: ["forge"] },
    ] };
    expect(versionRows(cf, { type: "mod", gameVersion: "1.20.1", loader: "fabric" })).toEqual([{ id: "1", version_number: "One", game_versions: [], loaders: [], file_url: "", filename: "one.jar" }]);
    const row = { id: "x", version_number: "", game_versions: ["1", "2", "3", "4", "5"], loaders: [], file_url: "", filename: "" };
    expect([gameVersionsText(row, ""), gameVersionsText(row, "1.20.1")]).toEqual(["1, 2, 3, 4…", "MC 1.20.1"]);
  });
});

describe("install outcomes", () => {
  const t = (filename: string, skipped = false) => ({ filename, skipped });
  it.each([
    ["every target present", [t("a.jar", true), t("b.jar", true)], true, "mods.alreadyInstalled", { filename: "main.jar" }],
    ["some skipped", [t("a.jar"), t("b.jar", true)], true, "mods.saveSuccessWithDepsSkipped", { downloaded: 1, skipped: 1 }],
    ["two dependencies", [t("a.jar"), t("b.jar"), t("c.jar")], true, "mods.saveSuccessWithDeps", { filename: "main.jar", count: 2 }],
    ["alone into the instance", [t("a.jar")], true, "mods.saveSuccessProfile", { filename: "main.jar" }],
    ["alone into the game folder", [t("a.jar")], false, "mods.saveSuccessFolder", { filename: "main.jar", folder: "mods" }],
  ])("%s", (_, targets, withInstance, key, values) => {
    expect(dependenciesOutcome(targets, "main.jar", withInstance)).toEqual({ kind: "success", key, values });
  });

  it.each([
    ["Загрузка отменена пользователем", null, { kind: "info", key: "mods.modpackImport.cancelled" }],
    [new Error("Download CANCELED by user"), null, { kind: "info", key: "mods.modpackImport.cancelled" }],
    ["network down", "cancel", { kind: "info", key: "mods.modpackImport.cancelled" }],
    ["  ", null, { kind: "error", key: "mods.downloadFailedModrinth" }],
    [{ message: "boom" }, null, { kind: "error", key: "mods.downloadFailedModrinth", detail: "boom" }],
  ] as const)("failure %j", (error, stop, outcome) => {
    expect(failureOutcome(error, "modrinth", stop)).toEqual(outcome);
  });

  it("fills the import bar to a whole clamped percent", () => {
    expect([progressPercent(1, 3), progressPercent(5, 4), progressPercent(2, 0), progressPercent(null, 5)]).toEqual([33, 100, 0, 0]);
  });
});

describe("recent list", () => {
  const entry = (provider: string, id: string) => ({ provider, id, slug: id, title: id, iconUrl: "", contentType: "mod", savedAt: 1 });
  it("drops broken entries and repeats on reading and cuts to twenty", () => {
    const stored = [entry("modrinth", "a"), 5, { provider: "modrinth", id: 3, title: "x" }, entry("modrinth", "a"), entry("curseforge", "a"), ...Array.from({ length: 30 }, (_, i) => entry("modrinth", `n${i}`))];
    const list = readRecent({ get: () => JSON.stringify(stored), set: () => true, remove: () => {}, keys: () => [] });
    expect(list.length).toBe(20);
    expect(list.slice(0, 3).map((e) => `${e.provider}:${e.id}`)).toEqual(["modrinth:a", "curseforge:a", "modrinth:n0"]);
    expect(readRecent({ get: () => "{}", set: () => true, remove: () => {}, keys: () => [] })).toEqual([]);
    const added = addRecent(list, entry("modrinth", "n5"));
    expect(added.length).toBe(20);
    expect(added.filter((e) => e.id === "n5").length).toBe(1);
    expect(added[0].id).toBe("n5");
  });
});

// A store over fake deps: Modrinth answers by path, CurseForge and the rest by command.
function browser(routes: Record<string, unknown> = {}, handlers: Record<string, Handler | unknown> = {}, storage: Record<string, string> = {}) {
  const fetchHandler: Handler = ({ url, signal }) => {
    const path = new URL(url as string).pathname;
    const answer = routes[path] ?? (path === "/v2/search" ? { hits: [], total_hits: 0 } : path.startsWith("/v2/tag/") ? [] : undefined);
    if (answer === undefined) return new Response("", { status: 404 });
    return typeof answer === "function" ? (answer as Handler)({ url, signal }) : answer;
  };
  const fake = fakeDeps({ fetch: fetchHandler, cancel_download: null, set_selected_profile: null, ...handlers }, storage);
  // [kind, text] or, with the reason shown beneath it, [kind, text, detail].
  const notes: string[][] = [];
  const opened: string[] = [];
  const jobs: string[] = [];
  const host: BrowserHost = {
    deps: fake.deps,
    t: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
    notify: (kind, text, detail) => void notes.push(detail ? [kind, text, detail] : [kind, text]),
    jobs: { start: (id) => void jobs.push(`start ${id}`), setPercent: (_id, p) => void jobs.push(`percent ${Math.round(p ?? 0)}`), finish: (id) => void jobs.push(`finish ${id}`), makeId: (p) => `${p}-1` },
    endpoints: () => ({ ...DEFAULT_ENDPOINTS, modrinthApi: "http://mr", modrinthSite: "http://site", curseforgeSite: "http://cf" }),
    openModpacksTab: (id) => void opened.push(id),
    selectedModTitle: () => {},
  };
  return { ...fake, store: new ContentBrowser(host), notes, opened, jobs };
}

const FABRIC = { id: "i1", game_version: "1.20.1", loader: "Fabric" };
const hits = (...keys: string[]) => ({ hits: keys.map((k) => ({ project_id: k, slug: k, title: k })), total_hits: keys.length });
const versionsOf = (...files: string[]) => files.map((f, i) => ({ id: `v${i}`, version_number: `${i}`, game_versions: ["1.20.1"], loaders: ["fabric"], files: [{ url: `http://f/${f}`, filename: f, primary: true }] }));

describe("content browser store", () => {
  it("resets page, categories and the project page, and stores provider and sort", async () => {
    const b = browser({ "/v2/project/A": { id: "A", title: "A" } });
    await b.store.mount(null, "ru");
    const { store } = b;
    store.setPage(3);
    store.toggleCategory("x");
    store.toggleCategory("y");
    store.setEnvironment("client", "required");
    store.setPage(2);
    expect(store.state.get()).toMatchObject({ page: 2, categories: ["x", "y"], client: "required" });
    store.toggleCategory("x");
    expect(store.state.get()).toMatchObject({ page: 0, categories: ["y"] });
    await store.openProject(card("A"));
    store.setProvider("curseforge");
    expect(store.state.get()).toMatchObject({ categories: [], client: "any", installedOnly: false, detail: { open: false } });
    store.toggleCategory("1");
    store.toggleCategory("2");
    expect(store.state.get().categories).toEqual(["2"]);
    store.toggleCategory("2");
    expect(store.state.get().categories).toEqual([]);
    store.setSort("newest");
    expect([b.store.deps.storage.get("mods_content_provider"), b.store.deps.storage.get("mods_sort")]).toEqual(["curseforge", "newest"]);
    store.setPage(1);
    store.setSearch("jei");
    expect(store.state.get().page).toBe(0);
  });

  it("a failed CurseForge query after Modrinth says the search failed, the native reason beneath, with neither Modrinth's total nor an empty-state text", async () => {
    let curseforge: "fails" | "answers" = "fails";
    const b = browser(
      { "/v2/search": { ...hits("A", "B"), total_hits: 1500 } },
      {
        curseforge_search_mods: () => {
          if (curseforge === "fails") throw "Сервер лаунчера недоступен";
          return { hits: [{ id: 7, slug: "jei", name: "JEI" }], totalCount: 40 };
        },
      },
    );
    await b.store.mount(null, "ru");
    await settle();
    const { store } = b;
    const shown = () => ({ cards: store.cards().map((c) => c.key), pages: store.pageTotal(), error: store.state.get().error, empty: store.emptyText() });
    expect(shown()).toEqual({ cards: ["A", "B"], pages: 1500, error: null, empty: "mods.nothingFoundModrinth" });
    store.setProvider("curseforge");
    await settle();
    const failed = { text: "mods.searchFailedCurseforge", detail: "Сервер лаунчера недоступен" };
    expect(shown()).toEqual({ cards: [], pages: 0, error: failed, empty: null });
    expect(b.notes).toEqual([["error", "mods.searchFailedCurseforge", "Сервер лаунчера недоступен"]]);
    // Each service keeps its own page: Modrinth's comes back whole, and a later CurseForge
    // failure leaves CurseForge's last page and total.
    store.setProvider("modrinth");
    await settle();
    expect(shown()).toMatchObject({ cards: ["A", "B"], pages: 1500, error: null });
    curseforge = "answers";
    store.setProvider("curseforge");
    await settle();
    expect(shown()).toMatchObject({ cards: ["7"], pages: 40, error: null });
    curseforge = "fails";
    store.setPage(1);
    await settle();
    expect(shown()).toEqual({ cards: ["7"], pages: 40, error: failed, empty: null });
  });

  it("debounces the search text into one query", async () => {
    const b = browser({ "/v2/search": hits("A") });
    await b.store.mount(null, "ru");
    await settle();
    const before = b.fetched.length;
    b.store.setSearch("s");
    b.clock.advance(100);
    b.store.setSearch("so");
    b.clock.advance(SEARCH_DEBOUNCE_MS - 1);
    expect(b.fetched.length).toBe(before);
    b.clock.advance(1);
    expect(b.fetched.slice(before).map((u) => new URL(u).searchParams.get("query"))).toEqual(["so"]);
  });

  it("drops the page of a text the user has typed past at the next key, and asks nothing for its projects", async () => {
    const pages: { query: string | null; signal?: AbortSignal; answer: ReturnType<typeof deferred<unknown>> }[] = [];
    const search = ({ url, signal }: Record<string, unknown>) => {
      const answer = deferred<unknown>();
      pages.push({ query: new URL(url as string).searchParams.get("query"), signal: signal as AbortSignal, answer });
      return answer.promise;
    };
    const b = browser({ "/v2/search": search, "/v2/project/A/version": versionsOf("a.jar"), "/v2/project/B/version": versionsOf("b.zip") }, { list_profile_items: [{ name: "a.jar" }] });
    await b.store.mount(FABRIC, "ru");
    pages[0].answer.resolve(hits("A"));
    await settle();
    await settle();
    const asked = () => b.fetched.filter((u) => u.includes("/version")).length;
    const before = asked();
    b.store.setSearch("so");
    b.clock.advance(SEARCH_DEBOUNCE_MS);
    expect(pages.map((p) => p.query)).toEqual([null, "so"]);
    // "so" is being asked for when the user types on.
    b.store.setSearch("sod");
    expect(pages[1].signal?.aborted).toBe(true);
    pages[1].answer.resolve(hits("B"));
    await settle();
    await settle();
    expect(b.store.cards().map((c) => c.key)).toEqual(["A"]);
    expect(asked()).toBe(before);
    b.clock.advance(SEARCH_DEBOUNCE_MS);
    expect(pages.map((p) => p.query)).toEqual([null, "so", "sod"]);
    // Back to the text whose page was dropped: it is asked for again once the typing rests.
    b.store.setSearch("sodi");
    b.store.setSearch("sod");
    b.clock.advance(SEARCH_DEBOUNCE_MS);
    expect(pages.map((p) => p.query)).toEqual([null, "so", "sod", "sod"]);
    pages[3].answer.resolve(hits("B"));
    await settle();
    await settle();
    expect([b.store.cards().map((c) => c.key), b.store.state.get().loading]).toEqual([["B"], false]);
  });

  it("takes the instance's version, keeps it outside either service's release list, and locks", async () => {
    const b = browser({ "/v2/tag/game_version": [{ version: "1.20.1", version_type: "release" }] }, { list_profile_items: [], curseforge_list_minecraft_versions: ["1.20.1", "1.19.4"] });
    await b.store.mount({ id: "i1", game_version: "1.20.5-pre1", loader: "Quilt" }, "ru");
    await settle();
    expect(b.store.state.get()).toMatchObject({ gameVersion: "1.20.5-pre1", loader: "quilt", locked: true });
    for (const provider of ["curseforge", "modrinth"] as const) {
      b.store.setProvider(provider);
      await settle();
      expect(b.store.state.get()).toMatchObject({ provider, gameVersion: "1.20.5-pre1", locked: true });
    }
    // A version the user picked that the other service does not list still goes back to any.
    b.store.unlock();
    b.store.setGameVersion("1.19.4");
    b.store.setProvider("modrinth");
    b.store.setProvider("curseforge");
    await settle();
    b.store.setProvider("modrinth");
    await settle();
    expect(b.store.state.get().gameVersion).toBe("");
    b.store.unlock();
    expect(b.store.state.get().locked).toBe(false);
    b.store.setType("modpack");
    expect(b.store.state.get().locked).toBe(false);
    b.store.setType("mod");
    expect(b.store.state.get().locked).toBe(true);
    b.store.setInstance({ id: "i2", game_version: "1.20.1", loader: "vanilla" });
    expect(b.store.state.get()).toMatchObject({ gameVersion: "1.20.1", loader: "any" });
    b.store.setInstance(null);
    expect(b.store.state.get().locked).toBe(false);
  });

  it("detects installed projects once per project, ignoring disabled files and failures", async () => {
    let versionRequests = 0;
    const b = browser(
      {
        "/v2/search": hits("A", "B", "C"),
        "/v2/project/A/version": () => (versionRequests++, versionsOf("a.jar")),
        "/v2/project/B/version": () => (versionRequests++, versionsOf("b.jar")),
        "/v2/project/C/version": () => new Response("", { status: 500 }),
      },
      { list_profile_items: [{ name: "a.jar" }, { name: "b.jar.disabled" }] },
    );
    await b.store.mount(FABRIC, "ru");
    await settle();
    await settle();
    expect([...b.store.state.get().installedKeys]).toEqual(["A"]);
    expect(versionRequests).toBe(2);
    b.store.setPage(1);
    b.store.setPage(0);
    await settle();
    await settle();
    expect(versionRequests).toBe(2);
    b.store.setInstalledOnly(true);
    expect(b.store.cards().map((c) => c.key)).toEqual(["A"]);
  });

  it("without an instance, finds what the shared folders hold and marks what it installs there", async () => {
    const b = browser(
      { "/v2/search": hits("A", "B"), "/v2/project/A/version": versionsOf("a.jar"), "/v2/project/B/version": versionsOf("b.zip") },
      { list_game_root_items: ({ category }: Record<string, unknown>) => (category === "mods" ? ["a.jar"] : []), download_modrinth_file: null },
    );
    await b.store.mount(null, "ru");
    await settle();
    await settle();
    expect(b.named("list_game_root_items")).toEqual([{ category: "mods" }]);
    expect(b.named("list_profile_items")).toEqual([]);
    expect(b.store.isInstalled("A")).toBe(true);
    expect(b.store.isInstalled("B")).toBe(false);

    b.store.setType("resourcepack");
    await settle();
    await b.store.installs.install(card("B", { project_type: "resourcepack" }), { id: "b1", version_number: "1", game_versions: [], loaders: [], file_url: "http://f/b.zip", filename: "b.zip" });
    expect(b.named("download_modrinth_file")).toEqual([expect.objectContaining({ category: "resourcepack", profileId: null })]);
    expect(b.store.isInstalled("B")).toBe(true);
  });

  it("keeps the answers of a detection the next page overtook, and asks no project of it again", async () => {
    const held = new Map<string, ReturnType<typeof deferred<unknown>>>();
    const asked: string[] = [];
    const versions = ({ url }: Record<string, unknown>) => {
      const key = new URL(url as string).pathname.split("/")[3];
      asked.push(key);
      const answer = deferred<unknown>();
      held.set(key, answer);
      return answer.promise;
    };
    const page = ({ url }: Record<string, unknown>) => (new URL(url as string).searchParams.get("offset") === "0" ? hits("A", "B") : hits("C"));
    const routes: Record<string, unknown> = { "/v2/search": page };
    for (const key of ["A", "B", "C"]) routes[`/v2/project/${key}/version`] = versions;
    const b = browser(routes, { list_profile_items: [{ name: "a.jar" }] });
    await b.store.mount(FABRIC, "ru");
    await settle();
    expect(asked).toEqual(["A", "B"]);
    // The user pages on while the first page's projects are being asked, and comes back.
    b.store.setPage(1);
    await settle();
    b.store.setPage(0);
    await settle();
    held.get("A")!.resolve(versionsOf("a.jar"));
    held.get("B")!.resolve(versionsOf("b.jar"));
    held.get("C")?.resolve(versionsOf("c.jar"));
    await settle();
    await settle();
    expect(asked).toEqual(["A", "B", "C"]);
    expect([...b.store.state.get().installedKeys]).toEqual(["A"]);
    b.store.setPage(1);
    await settle();
    b.store.setPage(0);
    await settle();
    expect(asked).toEqual(["A", "B", "C"]);
  });

  it("drops a late project answer that belongs to another project", async () => {
    const slow = deferred<unknown>();
    const b = browser({ "/v2/project/A": () => slow.promise, "/v2/project/B": { id: "B", title: "Bee", slug: "b" }, "/v2/project/B/version": versionsOf("b.jar") });
    await b.store.mount(null, "ru");
    const first = b.store.openProject(card("A"));
    await b.store.openProject(card("B"));
    slow.resolve({ id: "A", title: "Ay" });
    await first;
    await settle();
    expect(b.store.state.get().detail).toMatchObject({ key: "B", project: { title: "Bee" } });
    expect(b.store.state.get().recent.map((r) => r.id)).toEqual(["B"]);
  });

  it("quick install takes the first fitting version; none gives a warning", async () => {
    const b = browser({ "/v2/search": hits("A", "E"), "/v2/project/A/version": versionsOf("a.jar", "older.jar"), "/v2/project/E/version": [] }, { list_profile_items: [], download_modrinth_with_dependencies: [{ filename: "a.jar", skipped: false }] });
    await b.store.mount(FABRIC, "ru");
    await b.store.installs.quickInstall(card("A"));
    expect(b.named("download_modrinth_with_dependencies")).toEqual([{ category: "mod", versionId: "v0", gameVersion: "1.20.1", loader: "fabric", profileId: "i1", jobId: expect.any(String) }]);
    expect(b.notes.at(-1)).toEqual(["success", 'mods.saveSuccessProfile {"filename":"a.jar"}']);
    expect(b.store.state.get()).toMatchObject({ installingKey: null });
    expect(b.store.isInstalled("A")).toBe(true);
    await b.store.installs.quickInstall(card("E"));
    expect(b.notes.at(-1)).toEqual(["warning", "mods.noAvailableVersions"]);
  });

  it("marks an install only while its instance is still selected, and the key is cleared by its own install", async () => {
    const downloads: ReturnType<typeof deferred<unknown>>[] = [];
    const download = () => {
      downloads.push(deferred<unknown>());
      return downloads.at(-1)!.promise;
    };
    const b = browser({ "/v2/project/A/version": versionsOf("a.jar") }, { list_profile_items: [], download_modrinth_with_dependencies: download });
    await b.store.mount(FABRIC, "ru");
    const quick = b.store.installs.quickInstall(card("A"));
    await settle();
    expect(b.store.state.get().installingKey).toBe("A");
    await b.store.installs.quickInstall(card("B"));
    expect(b.store.state.get().installingKey).toBe("A");
    // A version download of another project meanwhile takes the key; A's end leaves it alone.
    const row = { id: "b1", version_number: "1", game_versions: [], loaders: [], file_url: "http://f/b.jar", filename: "b.jar" };
    const perVersion = b.store.installs.install(card("B"), row);
    await settle();
    expect(b.store.state.get().installingKey).toBe("B");
    b.store.setInstance({ id: "i2", game_version: "1.20.1", loader: "fabric" });
    downloads[0].resolve([{ filename: "a.jar", skipped: false }]);
    await quick;
    expect(b.store.state.get().installingKey).toBe("B");
    expect([...b.store.state.get().installedNames]).toEqual([]);
    downloads[1].resolve([{ filename: "b.jar", skipped: false }]);
    await perVersion;
    expect(b.store.state.get().installingKey).toBe(null);
  });

  it("asks for a game version before a Modrinth mod is sent without one", async () => {
    const b = browser({}, { download_modrinth_with_dependencies: [] });
    await b.store.mount(null, "ru");
    await settle();
    expect(b.store.state.get().gameVersion).toBe("");
    await b.store.installs.install(card("A"), { id: "a1", version_number: "1", game_versions: ["1.20.1"], loaders: [], file_url: "http://f/a.jar", filename: "a.jar" });
    expect(b.named("download_modrinth_with_dependencies")).toEqual([]);
    expect(b.notes).toEqual([["warning", "mods.chooseGameVersion"]]);
    expect(b.jobs).toEqual([]);
    expect(b.store.state.get().installingKey).toBe(null);
  });

  it("imports a modpack, opens the instances tab and reports a cancellation as info", async () => {
    const b = browser({}, { download_modrinth_modpack_and_import: { id: "new", name: "" } });
    await b.store.mount(null, "ru");
    b.store.setType("modpack");
    const row = { id: "v", version_number: "1", game_versions: [], loaders: [], file_url: "http://f/p.mrpack", filename: "p.mrpack" };
    await b.store.installs.install(card("P"), row);
    expect(b.opened).toEqual(["new"]);
    expect(b.named("set_selected_profile")).toEqual([{ id: "new" }]);
    expect(b.notes.at(-1)).toEqual(["success", 'mods.modpackImportSuccess {"name":"new"}']);

    const pending = deferred<unknown>();
    b.handlers.download_modrinth_modpack_and_import = () => pending.promise;
    const importing = b.store.installs.install(card("P"), row);
    await settle();
    b.emit("mrpack-import-progress", { phase: "files", current: 1, total: 4 });
    expect(b.store.state.get()).toMatchObject({ importBusy: true, importProgress: { phase: "files" } });
    b.store.installs.cancelImport();
    // The import's own job, which its command named, and no other.
    const { jobId } = b.named("download_modrinth_modpack_and_import")[1] as { jobId?: string };
    expect(jobId).toBeTruthy();
    expect(b.named("cancel_download")).toEqual([{ jobId }]);
    pending.reject("network error");
    await importing;
    expect(b.notes.at(-1)).toEqual(["info", "mods.modpackImport.cancelled"]);
    expect(b.jobs).toContain("percent 25");
    expect(b.store.state.get()).toMatchObject({ importBusy: false, importProgress: null });
  });

  it("a pack whose files did not all arrive opens its instance and names them beneath the notice", async () => {
    const failed = Array.from({ length: 10 }, (_, i) => ({ path: `mods/m${i}.jar`, url: `http://f/m${i}.jar`, reason: `404 m${i}` }));
    const b = browser({}, { download_modrinth_modpack_and_import: { id: "new", name: "Big", failed_files: failed } });
    await b.store.mount(null, "ru");
    b.store.setType("modpack");
    await b.store.installs.install(card("P"), { id: "v", version_number: "1", game_versions: [], loaders: [], file_url: "http://f/p.mrpack", filename: "p.mrpack" });
    expect(b.opened).toEqual(["new"]);
    const listed = failed.slice(0, 8).map((f) => `${f.path}: ${f.reason}`);
    expect(b.notes.at(-1)).toEqual(["warning", 'modpacks.import.filesMissing {"count":10}', [...listed, 'modpacks.import.filesMissingMore {"count":2}'].join("\n")]);
  });
});

describe("requests asked once", () => {
  const queries = (urls: string[]) => urls.filter((u) => new URL(u).pathname === "/v2/search").map((u) => `${new URL(u).searchParams.get("query") ?? ""}@${new URL(u).searchParams.get("offset")}`);

  it("typing on a later page asks only for the new text's first page", async () => {
    const b = browser({ "/v2/search": hits("A") });
    await b.store.mount(null, "ru");
    b.store.setSearch("old");
    b.clock.advance(SEARCH_DEBOUNCE_MS);
    b.store.setPage(2);
    await settle();
    const before = b.fetched.length;
    b.store.setSearch("new");
    expect(b.store.state.get().page).toBe(0);
    b.clock.advance(SEARCH_DEBOUNCE_MS);
    await settle();
    expect(queries(b.fetched.slice(before))).toEqual(["new@0"]);
    // Typed back to the text already asked, the reset page is asked for at once.
    b.store.setPage(1);
    await settle();
    const again = b.fetched.length;
    b.store.setSearch("other");
    b.store.setSearch("new");
    await settle();
    expect(queries(b.fetched.slice(again))).toEqual([]);
    expect(b.store.state.get().page).toBe(0);
  });

  it("a failed Modrinth search and a project's versions that do not load each say what failed, the service's words beneath", async () => {
    let search: "fails" | "answers" = "fails";
    const b = browser({
      "/v2/search": () => (search === "fails" ? new Response("", { status: 503 }) : Response.json(hits("A"))),
      "/v2/project/A": { id: "A", title: "A" },
      "/v2/project/A/version": () => new Response("", { status: 502 }),
    });
    await b.store.mount(null, "ru");
    await settle();
    expect(b.store.state.get().error).toEqual({ text: "mods.searchFailedModrinth", detail: "Modrinth HTTP 503" });
    search = "answers";
    b.store.setPage(1);
    b.store.setPage(0);
    await settle();
    await b.store.openProject(card("A"));
    await settle();
    expect(b.notes).toEqual([
      ["error", "mods.searchFailedModrinth", "Modrinth HTTP 503"],
      ["error", "mods.versionsLoadFailed", "Modrinth HTTP 502"],
    ]);
  });

  it("answers a page, a project and its versions already read from memory", async () => {
    const b = browser(
      { "/v2/search": hits("A", "B"), "/v2/project/A": { id: "A", title: "A" }, "/v2/project/A/version": versionsOf("a.jar", "a2.jar"), "/v2/project/B/version": versionsOf("b.zip") },
      { list_profile_items: [{ name: "b.jar" }] },
    );
    await b.store.mount(FABRIC, "ru");
    await settle();
    await settle();
    const read = b.fetched.length;
    expect(b.fetched.filter((u) => u.includes("/version")).length).toBe(2);
    await b.store.openProject(card("A"));
    await settle();
    // The installed-state check read A's whole list: the project page filters it here.
    expect(b.store.rows().map((r) => r.filename)).toEqual(["a.jar", "a2.jar"]);
    b.store.closeProject();
    b.store.setPage(1);
    b.store.setPage(0);
    await settle();
    await b.store.openProject(card("A"));
    await settle();
    expect(b.fetched.slice(read).map((u) => new URL(u).pathname)).toEqual(["/v2/project/A", "/v2/search"]);
  });
});

describe("answer cache", () => {
  it("keeps at most its entries and its text length, the least recently used going first, and forgets old answers", () => {
    let now = 0;
    const cache = new AnswerCache(() => now);
    for (let i = 0; i < ANSWER_CACHE_ENTRIES; i++) cache.put(`u${i}`, i, 1);
    expect(cache.get("u0")).toBe(0);
    expect(cache.size).toBe(ANSWER_CACHE_ENTRIES);
    cache.put("one-past", "x", 1);
    expect([cache.size, cache.get("u1"), cache.get("u0"), cache.get("one-past")]).toEqual([ANSWER_CACHE_ENTRIES, undefined, 0, "x"]);

    const big = new AnswerCache(() => now);
    big.put("half", 1, ANSWER_CACHE_CHARS / 2);
    big.put("rest", 2, ANSWER_CACHE_CHARS / 2);
    expect([big.get("half"), big.get("rest")]).toEqual([1, 2]);
    big.put("one-more", 3, 1);
    expect([big.get("half"), big.get("rest"), big.get("one-more")]).toEqual([undefined, 2, 3]);
    big.put("too-long", 4, ANSWER_CACHE_CHARS + 1);
    expect([big.get("too-long"), big.get("rest")]).toEqual([undefined, 2]);

    now = ANSWER_MAX_AGE_MS;
    expect(big.get("rest")).toBe(2);
    now += 1;
    expect(big.get("rest")).toBeUndefined();
  });

  it("keeps the file names of projects within their length, the least recently used going first", () => {
    const index = new FileNameIndex();
    const long = "x".repeat(FILE_NAME_CHARS / 4);
    for (const key of ["A", "B", "C"]) index.remember(key, [`${key}${long}`]);
    expect(index.matches("A", new Set([`A${long}`]))).toBe(true);
    index.remember("D", [`D${long}`]);
    expect([index.has("A"), index.has("B"), index.has("C"), index.has("D")]).toEqual([true, false, true, true]);
    expect(index.matches("C", new Set(["other.jar"]))).toBe(false);
    expect(index.matches("B", new Set([`B${long}`]))).toBeUndefined();
  });

  it("asks a project once for every check that wants it meanwhile, and again after a failure", async () => {
    const index = new FileNameIndex();
    const answers: ReturnType<typeof deferred<readonly string[]>>[] = [];
    const namesOf = () => {
      const answer = deferred<readonly string[]>();
      answers.push(answer);
      return answer.promise;
    };
    const both = Promise.all([index.ask("A", namesOf), index.ask("A", namesOf)]);
    expect(answers).toHaveLength(1);
    answers[0].reject(new Error("down"));
    expect(await both).toEqual([null, null]);
    const again = index.ask("A", namesOf);
    expect(answers).toHaveLength(2);
    answers[1].resolve(["a.jar"]);
    await again;
    await index.ask("A", namesOf);
    expect(answers).toHaveLength(2);
    expect(index.matches("A", new Set(["a.jar"]))).toBe(true);
  });
});
