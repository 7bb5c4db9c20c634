// The content browser's state: filters and their resets, the catalog of both providers, the open
// project with its versions, installed-state detection and the synchronisation with the selected
// instance. Installs live beside it (./installs).
import type { Endpoints } from "../../bridge/endpoints";
import type { TextValues } from "../../i18n";
import type { Deps, Unlisten } from "../deps";
import { failure, type Failure } from "../failure";
import type { Jobs } from "../jobs";
import type { NotificationKind } from "../notifications";
import { Store } from "../store";
import { curseforgePage, curseforgeSearchArgs, modrinthPage, modrinthSearchQuery, type CatalogFilters } from "./catalog";
import { FileNameIndex } from "./file-names";
import { categoryOptions, releaseVersions } from "./filters";
import { Installs } from "./installs";
import { Latest } from "./latest";
import { ModrinthApi } from "./modrinth";
import * as prefs from "./preferences";
import { curseforgeDetail, modrinthDetail } from "./project";
import { contentFolder, remoteImage, type CategoryOption, type ContentProject, type ContentType, type Environment, type ImportProgress, type Layout, type LoaderFilter, type Provider, type ProjectDetail, type RawVersions, type RecentProject, type SortId, type Source } from "./records";
import { curseforgeFiles, modrinthVersionQuery, modrinthVersions, versionFileNames, versionRows, type VersionFilters } from "./versions";

export interface BrowserInstance {
  id: string;
  game_version: string;
  loader: string;
}

export interface DetailState {
  open: boolean;
  key: string | null;
  slug: string;
  project: ProjectDetail | null;
  loading: boolean;
  error: string;
}

export interface BrowserState {
  provider: Provider;
  type: ContentType;
  search: string;
  debouncedSearch: string;
  gameVersion: string;
  gameVersions: string[];
  loader: LoaderFilter;
  sort: SortId;
  categories: string[];
  categoryOptions: CategoryOption[];
  client: Environment;
  server: Environment;
  installedOnly: boolean;
  source: Source;
  page: number;
  // Each provider's last page and its total: a failed query of one never shows the other's.
  results: Record<Provider, ContentProject[]>;
  totals: Record<Provider, number>;
  loading: boolean;
  // The last catalog query's failure, shown above the list; none after one that answered.
  error: Failure | null;
  layout: Layout;
  detail: DetailState;
  versions: RawVersions | null;
  versionsLoading: boolean;
  installedNames: ReadonlySet<string>;
  installedKeys: ReadonlySet<string>;
  locked: boolean;
  installingKey: string | null;
  importBusy: boolean;
  importProgress: ImportProgress | null;
  recent: RecentProject[];
  instance: BrowserInstance | null;
  language: string;
}

export interface BrowserHost {
  deps: Deps;
  t(key: string, values?: TextValues): string;
  // `detail`, beneath the text, is the reason as the native side or the service gave it.
  notify(kind: NotificationKind, text: string, detail?: string): void;
  jobs: Pick<Jobs, "start" | "setPercent" | "finish" | "makeId">;
  endpoints(): Endpoints;
  openModpacksTab(profileId: string): void;
  selectedModTitle(title: string | null): void;
}

export const SEARCH_DEBOUNCE_MS = 300;
const NO_DETAIL: DetailState = { open: false, key: null, slug: "", project: null, loading: false, error: "" };
const EMPTY: ReadonlySet<string> = new Set();
const INSTANCE_LOADERS = new Set(["forge", "fabric", "quilt", "neoforge"]);

const changed = (a: BrowserState, b: BrowserState, keys: (keyof BrowserState)[]) => keys.some((k) => a[k] !== b[k]);
const instanceId = (s: BrowserState) => s.instance?.id ?? null;

export class ContentBrowser {
  readonly state: Store<BrowserState>;
  readonly installs: Installs;
  readonly modrinth: ModrinthApi;
  readonly fileNames = new FileNameIndex();
  // Aborts what the screen asked for when it goes away. A detection's requests are not aborted by
  // the next detection: their answers are kept for the projects they name.
  private readonly lifetime = new AbortController();
  private readonly catalogRequest = new Latest();
  private readonly categoryRequest = new Latest();
  private readonly gameVersionRequest = new Latest();
  private readonly detailRequest = new Latest();
  private readonly versionsRequest = new Latest();
  private readonly installedRequest = new Latest();
  private readonly detectRequest = new Latest();
  private debounce: number | null = null;
  private catalogQueries = 0;
  private catalogDropped = false;
  private unlisteners: Unlisten[] = [];
  private disposed = false;

  constructor(readonly host: BrowserHost) {
    const { storage } = host.deps;
    this.modrinth = new ModrinthApi(host.deps.fetch, () => host.endpoints().modrinthApi, () => host.deps.clock.now());
    this.state = new Store<BrowserState>({
      provider: prefs.readProvider(storage),
      type: "mod",
      search: "",
      debouncedSearch: "",
      gameVersion: "",
      gameVersions: [],
      loader: "any",
      sort: prefs.readSort(storage),
      categories: [],
      categoryOptions: [],
      client: "any",
      server: "any",
      installedOnly: false,
      source: "catalog",
      page: 0,
      results: { modrinth: [], curseforge: [] },
      totals: { modrinth: 0, curseforge: 0 },
      loading: false,
      error: null,
      layout: prefs.readLayout(storage),
      detail: NO_DETAIL,
      versions: null,
      versionsLoading: false,
      installedNames: EMPTY,
      installedKeys: EMPTY,
      locked: false,
      installingKey: null,
      importBusy: false,
      importProgress: null,
      recent: prefs.readRecent(storage),
      instance: null,
      language: "ru",
    });
    this.installs = new Installs(this);
  }

  get deps() {
    return this.host.deps;
  }

  // The subscriptions and the first loads; the instance and language come from the shell.
  async mount(instance: BrowserInstance | null, language: string): Promise<void> {
    const listen = async (event: string) => {
      try {
        const off = await this.deps.events.listen<ImportProgress>(event, (p) => this.installs.progress(p));
        if (this.disposed) off();
        else this.unlisteners.push(off);
      } catch {
        // Without the subscription the progress box stays at its first phase.
      }
    };
    const queries = this.catalogQueries;
    this.change({ language, instance });
    // Without an instance the change above asks for nothing installed: the shared folders are
    // read here.
    if (!instance) void this.loadInstalledNames();
    void this.loadGameVersions();
    void this.loadCategories();
    // The language or the instance's version may have asked for the first page already.
    if (this.catalogQueries === queries) void this.queryCatalog();
    await Promise.all([listen("mrpack-import-progress"), listen("curseforge-install-progress")]);
  }

  dispose(): void {
    this.disposed = true;
    for (const off of this.unlisteners) off();
    this.unlisteners = [];
    if (this.debounce !== null) this.deps.clock.clearTimeout(this.debounce);
    for (const request of [this.catalogRequest, this.categoryRequest, this.gameVersionRequest, this.detailRequest, this.versionsRequest, this.installedRequest, this.detectRequest]) request.cancel();
    this.lifetime.abort();
    this.host.selectedModTitle(null);
  }

  get isDisposed(): boolean {
    return this.disposed;
  }

  // One change of state: the resets it implies are applied in the same step, then the loads it
  // starts run against the new state.
  change(patch: Partial<BrowserState>): void {
    if (this.disposed) return;
    const before = this.state.get();
    const after = this.withResets(before, { ...before, ...patch });
    this.state.set(after);
    this.react(before, after);
  }

  private withResets(before: BrowserState, s: BrowserState): BrowserState {
    if (s.instance?.game_version !== before.instance?.game_version && s.instance?.game_version) s.gameVersion = s.instance.game_version;
    if (s.instance?.loader !== before.instance?.loader && s.instance) {
      const loader = s.instance.loader.toLowerCase();
      if (INSTANCE_LOADERS.has(loader)) s.loader = loader as LoaderFilter;
      else if (loader === "vanilla") s.loader = "any";
    }
    if (instanceId(s) !== instanceId(before) || s.type !== before.type) s.locked = s.instance !== null && s.type !== "modpack";
    if (s.type !== before.type || s.provider !== before.provider) {
      s.categories = [];
      s.client = "any";
      s.server = "any";
      s.installedOnly = false;
    }
    if (s.type !== before.type || s.provider !== before.provider || s.source !== before.source) {
      s.detail = NO_DETAIL;
      s.versions = null;
      s.versionsLoading = false;
    }
    if (changed(before, s, ["type", "gameVersion", "loader", "provider", "sort", "categories", "client", "server", "debouncedSearch", "source", "search"])) s.page = 0;
    return s;
  }

  private react(before: BrowserState, s: BrowserState): void {
    const { storage } = this.deps;
    if (s.provider !== before.provider) storage.set(prefs.PROVIDER_KEY, s.provider);
    if (s.sort !== before.sort) storage.set(prefs.SORT_KEY, s.sort);
    if (s.layout !== before.layout) storage.set(prefs.LAYOUT_KEY, s.layout);
    if (s.detail.open !== before.detail.open || s.detail.project !== before.detail.project) this.host.selectedModTitle(s.detail.open ? (s.detail.project?.title ?? null) : null);
    if (changed(before, s, ["provider", "type"])) void this.loadCategories();
    if (s.provider !== before.provider) void this.loadGameVersions();
    const queried: (keyof BrowserState)[] = ["source", "provider", "type", "debouncedSearch", "gameVersion", "loader", "page", "sort", "categories", "client", "server", "language"];
    // While typed text waits for its debounce, the page reset it made would only ask for the old
    // text's first page again: the debounced change asks for the new one.
    const typing = s.search !== s.debouncedSearch;
    if (s.source === "catalog" && changed(before, s, queried) && !typing) void this.queryCatalog();
    if (instanceId(s) !== instanceId(before) || s.type !== before.type) void this.loadInstalledNames();
    if (s.results[s.provider] !== before.results[before.provider] || changed(before, s, ["installedNames", "gameVersion", "loader"])) void this.detect();
    if (s.detail.open && s.detail.key === before.detail.key && s.detail.project && changed(before, s, ["gameVersion", "loader", "type"])) void this.loadVersions();
  }

  t = (key: string, values?: TextValues) => this.host.t(key, values);

  // --- Inputs from the shell and the controls ---

  setInstance(instance: BrowserInstance | null): void {
    const now = this.state.get().instance;
    if (now?.id === instance?.id && now?.game_version === instance?.game_version && now?.loader === instance?.loader) return;
    this.change({ instance });
  }

  setLanguage(language: string): void {
    this.change({ language });
  }

  setProvider(provider: Provider): void {
    this.change({ provider });
  }

  setType(type: ContentType): void {
    this.change({ type });
  }

  setSource(source: Source): void {
    this.change({ source });
  }

  setSort(sort: SortId): void {
    this.change({ sort });
  }

  setLayout(layout: Layout): void {
    this.change({ layout });
  }

  setGameVersion(gameVersion: string): void {
    this.change({ gameVersion });
  }

  setLoader(loader: LoaderFilter): void {
    this.change({ loader });
  }

  setEnvironment(side: "client" | "server", value: Environment): void {
    this.change(side === "client" ? { client: value } : { server: value });
  }

  setInstalledOnly(installedOnly: boolean): void {
    this.change({ installedOnly });
  }

  setPage(page: number): void {
    this.change({ page: Math.max(0, page) });
  }

  unlock(): void {
    this.change({ locked: false });
  }

  // CurseForge takes one category at a time; Modrinth any number, kept in click order.
  toggleCategory(id: string): void {
    const { provider, categories } = this.state.get();
    if (provider === "curseforge") this.change({ categories: categories[0] === id ? [] : [id] });
    else this.change({ categories: categories.includes(id) ? categories.filter((c) => c !== id) : [...categories, id] });
  }

  resetFilters(): void {
    this.change({ sort: "downloads", categories: [], client: "any", server: "any", installedOnly: false });
  }

  setSearch(search: string): void {
    // A page asked for before this keystroke is one of a text the user has typed past (or of the
    // page the edit leaves): its answer would be drawn, and its projects' icons and versions asked
    // for, just before the new text's. It is dropped now, and the text's own page asked for once
    // the typing rests, also when that text is the one it was asked for.
    if (this.state.get().loading) {
      this.catalogRequest.cancel();
      this.catalogDropped = true;
    }
    this.change({ search });
    if (this.debounce !== null) this.deps.clock.clearTimeout(this.debounce);
    this.debounce = this.deps.clock.setTimeout(() => {
      this.debounce = null;
      const queries = this.catalogQueries;
      this.change({ debouncedSearch: search });
      if (this.catalogDropped && this.catalogQueries === queries) void this.queryCatalog();
    }, SEARCH_DEBOUNCE_MS);
  }

  clearRecent(): void {
    prefs.writeRecent(this.deps.storage, []);
    this.change({ recent: [] });
  }

  versionFilters(s: BrowserState = this.state.get()): VersionFilters {
    return { type: s.type, gameVersion: s.gameVersion, loader: s.loader };
  }

  // --- Catalog ---

  private filters(s: BrowserState): CatalogFilters {
    return { type: s.type, search: s.debouncedSearch, gameVersion: s.gameVersion, loader: s.loader, page: s.page, sort: s.sort, categories: s.categories, client: s.client, server: s.server };
  }

  async queryCatalog(): Promise<void> {
    const s = this.state.get();
    if (s.source !== "catalog") return;
    const request = this.catalogRequest.begin();
    this.catalogQueries++;
    this.catalogDropped = false;
    const { provider, type } = s;
    this.change({ loading: true, error: null });
    try {
      const page =
        provider === "modrinth"
          ? modrinthPage(await this.modrinth.search(modrinthSearchQuery(this.filters(s)), request.signal))
          : curseforgePage(await this.deps.call("curseforge_search_mods", curseforgeSearchArgs(this.filters(s))), type);
      if (!request.current()) return;
      const now = this.state.get();
      this.change({ results: { ...now.results, [provider]: page.hits }, totals: { ...now.totals, [provider]: page.total } });
    } catch (error) {
      if (!request.current()) return;
      this.deps.log("Не удалось загрузить каталог:", error);
      const told = failure(this.t(provider === "curseforge" ? "mods.searchFailedCurseforge" : "mods.searchFailedModrinth"), error);
      this.change({ error: told });
      this.host.notify("error", told.text, told.detail);
    } finally {
      if (request.current()) this.change({ loading: false });
    }
  }

  async loadCategories(): Promise<void> {
    const { provider, type } = this.state.get();
    const request = this.categoryRequest.begin();
    let options: CategoryOption[] = [];
    try {
      const answer = provider === "modrinth" ? await this.modrinth.categories(request.signal) : await this.deps.call("curseforge_list_categories", { contentType: type });
      options = categoryOptions(provider, type, answer);
    } catch (error) {
      if (request.current()) this.deps.log("Не удалось загрузить категории:", error);
    }
    if (request.current()) this.change({ categoryOptions: options });
  }

  async loadGameVersions(): Promise<void> {
    const { provider } = this.state.get();
    const request = this.gameVersionRequest.begin();
    try {
      const answer = provider === "modrinth" ? await this.modrinth.gameVersions(request.signal) : await this.deps.call("curseforge_list_minecraft_versions");
      const list = releaseVersions(provider, answer);
      if (!request.current() || list.length === 0) return;
      const { gameVersion: current, instance } = this.state.get();
      // The instance's own version stays whether or not this service lists it (a snapshot, a
      // test build): the filters follow the instance across a switch of service.
      const kept = current.trim() === "" || list.includes(current) || current === instance?.game_version;
      this.change({ gameVersions: list, gameVersion: kept ? current : "" });
    } catch (error) {
      if (request.current()) this.deps.log("Не удалось загрузить версии игры:", error);
    }
  }

  // The cards shown: the catalog page (only detected ones with installed-only), or the stored
  // recent entries of this provider and type.
  cards(s: BrowserState = this.state.get()): ContentProject[] {
    if (s.source === "recent") {
      return s.recent
        .filter((e) => e.provider === s.provider && e.contentType === s.type)
        .map((e) => ({ key: e.id, slug: e.slug, title: e.title, description: "", icon_url: remoteImage(e.iconUrl), downloads: 0, follows: 0, author: "", project_type: e.contentType }));
    }
    const hits = s.results[s.provider];
    return s.installedOnly && this.detectsInstalled(s) ? hits.filter((h) => s.installedKeys.has(h.key)) : hits;
  }

  pageTotal(s: BrowserState = this.state.get()): number {
    if (s.source === "recent") return this.cards(s).length;
    return s.installedOnly && this.detectsInstalled(s) ? this.cards(s).length : s.totals[s.provider];
  }

  // The text shown where there are no cards; none under a failed query, whose error says more.
  emptyText(s: BrowserState = this.state.get()): string | null {
    if (s.source === "recent") return "mods.recent.empty";
    if (s.error) return null;
    return s.provider === "curseforge" ? "mods.nothingFoundCurseforge" : "mods.nothingFoundModrinth";
  }

  // Inside the selected instance, or in the game root's shared folders without one.
  detectsInstalled(s: BrowserState = this.state.get()): boolean {
    return s.type !== "modpack";
  }

  isInstalled(key: string, s: BrowserState = this.state.get()): boolean {
    return this.detectsInstalled(s) && s.installedKeys.has(key);
  }

  // --- Installed-state detection ---

  async loadInstalledNames(): Promise<void> {
    const s = this.state.get();
    const folder = contentFolder(s.type);
    const request = this.installedRequest.begin();
    if (!folder) {
      this.change({ installedNames: EMPTY });
      return;
    }
    let names: ReadonlySet<string> = EMPTY;
    try {
      if (s.instance) names = new Set(((await this.deps.call("list_profile_items", { id: s.instance.id, category: folder })) ?? []).map((i) => i.name));
      else names = new Set((await this.deps.call("list_game_root_items", { category: folder })) ?? []);
    } catch {
      // Nothing counts as installed then.
    }
    if (request.current()) this.change({ installedNames: names });
  }

  async detect(): Promise<void> {
    const pass = this.detectRequest.begin();
    const s = this.state.get();
    const keys = s.results[s.provider].map((r) => r.key).filter((k) => k !== "");
    if (!this.detectsInstalled(s) || s.installedNames.size === 0 || keys.length === 0) {
      if (s.installedKeys.size > 0) this.change({ installedKeys: EMPTY });
      return;
    }
    const found = new Set<string>();
    const unknown: string[] = [];
    for (const key of keys) {
      const installed = this.fileNames.matches(key, s.installedNames);
      if (installed === undefined) unknown.push(key);
      else if (installed) found.add(key);
    }
    const namesOf = (key: string) => this.projectFileNames(s, key);
    await Promise.all(
      unknown.map(async (key) => {
        // A failed request leaves that project undecided.
        if ((await this.fileNames.ask(key, namesOf)) !== null && this.fileNames.matches(key, s.installedNames)) found.add(key);
      }),
    );
    if (pass.current()) this.change({ installedKeys: found });
  }

  // Every file name of every version of the project, as its provider lists them for detection.
  private async projectFileNames(s: BrowserState, key: string): Promise<string[]> {
    const raw: RawVersions =
      s.provider === "modrinth"
        ? { provider: "modrinth", list: modrinthVersions(await this.modrinth.versions(key, {}, this.lifetime.signal)) }
        : { provider: "curseforge", list: curseforgeFiles(await this.deps.call("curseforge_get_mod_files", { modId: Number(key), gameVersion: s.gameVersion, loader: s.loader })) };
    return versionFileNames(raw);
  }

  // An install into `profileId` (the shared folders when null) counts only while that instance
  // (or none) and type are still shown.
  markInstalled(profileId: string | null, type: ContentType, key: string, filenames: string[]): void {
    const s = this.state.get();
    if (instanceId(s) !== profileId || s.type !== type) return;
    this.change({ installedNames: new Set([...s.installedNames, ...filenames]), installedKeys: new Set([...s.installedKeys, key]) });
  }

  // --- The project page ---

  async openProject(card: ContentProject): Promise<void> {
    const request = this.detailRequest.begin();
    this.versionsRequest.cancel();
    const { provider, type } = this.state.get();
    const key = card.key;
    this.change({ detail: { open: true, key, slug: card.slug || key, project: null, loading: true, error: "" }, versions: null, versionsLoading: false });
    const current = () => request.current() && this.state.get().detail.key === key;
    try {
      const project =
        provider === "modrinth"
          ? modrinthDetail(await this.modrinth.project(key, request.signal), card, type, this.host.endpoints())
          : curseforgeDetail(await this.deps.call("curseforge_get_mod", { modId: Number(key) }), card, type);
      if (!current()) return;
      this.change({ detail: { ...this.state.get().detail, project, loading: false } });
      const recent = prefs.addRecent(this.state.get().recent, { provider, id: key, slug: project.slug, title: project.title, iconUrl: project.icon_url ?? "", contentType: type, savedAt: this.deps.clock.now() });
      prefs.writeRecent(this.deps.storage, recent);
      this.change({ recent });
      void this.loadVersions();
    } catch (error) {
      if (!current()) return;
      this.deps.log("Не удалось загрузить страницу проекта:", error);
      this.change({ detail: { ...this.state.get().detail, loading: false, error: this.t("mods.detail.loadFailed") } });
    }
  }

  closeProject(): void {
    this.detailRequest.cancel();
    this.versionsRequest.cancel();
    this.change({ detail: NO_DETAIL, versions: null, versionsLoading: false });
  }

  // Versions of `key` under the given filters, as either provider answers them.
  async fetchVersions(key: string, f: VersionFilters, signal: AbortSignal): Promise<RawVersions> {
    const { provider } = this.state.get();
    if (provider === "modrinth") {
      // The whole list read for the installed-state check already holds every filtered one
      // (rows are filtered here as well).
      const kept = this.modrinth.keptVersions(key);
      return { provider, list: modrinthVersions(kept ?? (await this.modrinth.versions(key, modrinthVersionQuery(f), signal))) };
    }
    return { provider, list: curseforgeFiles(await this.deps.call("curseforge_get_mod_files", { modId: Number(key), gameVersion: f.gameVersion, loader: f.loader })) };
  }

  async loadVersions(): Promise<void> {
    const s = this.state.get();
    const key = s.detail.key;
    if (!s.detail.open || !key) return;
    const request = this.versionsRequest.begin();
    const current = () => request.current() && this.state.get().detail.key === key;
    this.change({ versionsLoading: true });
    try {
      const raw = await this.fetchVersions(key, this.versionFilters(s), request.signal);
      if (!current()) return;
      const names = versionFileNames(raw);
      if (names.length > 0) this.fileNames.remember(key, names);
      this.change({ versions: raw, versionsLoading: false });
    } catch (error) {
      if (!current()) return;
      this.change({ versions: null, versionsLoading: false });
      const told = failure(this.t("mods.versionsLoadFailed"), error);
      this.host.notify("error", told.text, told.detail);
    }
  }

  rows(s: BrowserState = this.state.get()) {
    return s.versions ? versionRows(s.versions, this.versionFilters(s)) : [];
  }
}
