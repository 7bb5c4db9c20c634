// Everything the main window holds for its screens, built from injected dependencies. React
// components read the stores; `MainWindowRoot` only composes them.
import type { CatalogueRetryingPayload, ConsoleLinePayload, CopyProgressPayload, DownloadProgress, GameExitPayload, GameFolderLeftBehindPayload, JobWaitingPayload, Loader, PlaytimePayload } from "../bridge/records";
import { Online } from "../api/online";
import { endpoints } from "../bridge/endpoints";
import { openUrl } from "../bridge/opener";
import { formatSize, translate, type TextValues } from "../i18n";
import { Accounts } from "./accounts";
import { GameConsole } from "./console/console";
import { ManageConsolePanel } from "./console/manage-panel";
import { ConsoleWindowLink } from "./console/window-link";
import type { Deps, Unlisten } from "./deps";
import { InstanceDialogsController } from "./instance-dialogs/controller";
import { launcherDialogHost } from "./instance-dialogs/launcher-host";
import { Instances, type SelectedInstance } from "./instances";
import { cancelJob, JobWaits } from "./job-waits";
import { Jobs } from "./jobs";
import { mainTabOrder, SIDEBAR_ORDER_KEY, type MainTab, type Tab } from "./navigation";
import { Notifications, type NotificationKind, type NotificationOptions } from "./notifications";
import { PageCache } from "./page-cache";
import { Catalogue, initialLoader } from "./play/catalogue-store";
import type { PlayContext, PlayState } from "./play/context";
import { Installer } from "./play/install";
import { GameLauncher } from "./play/launch";
import { SettingsStore, type GameFolderMove } from "./settings";
import { HeadCache } from "./skins/head-cache";
import { Heads } from "./skins/heads";
import { pageRaster } from "./skins/page-raster";
import type { Raster } from "./skins/raster";
import type { SkinSourceEnv } from "./skins/skin-source";
import { ShellNavigation } from "./shell-navigation";
import type { SettingsTabId } from "./settings-screen/search";
import { Store } from "./store";
import { NewsFeed } from "./feed/news-feed";
import { RemoteNotifications } from "./feed/remote-notifications";
import { SocialPrompt } from "./feed/social-prompt";
import { Updates } from "./updates/updates";
import { NOTIFICATION_SOUND, NOTIFICATION_VOLUME, TAB_SOUND, TAB_SOUND_VOLUME } from "./sound";
import { BackgroundPicture } from "./look/background";
import { followPresence } from "./presence";
import { SplitView } from "./split/view";
import { Tabs } from "./tabs";
import { decideRootView, FORCE_ONBOARDING_KEY, ONBOARDING_COMPLETED_KEY, tourStartsNow, type RootView } from "./onboarding/show-rule";
import { ProductTour, type AccountsSection } from "./tour/tour";

export interface ShellState {
  tab: Tab;
  // The settings screen's active tab, kept while the screen itself comes and goes.
  settingsTab: SettingsTabId;
  accountMenuOpen: boolean;
  // A .mrpack opened from outside, waiting for the instances screen to import it.
  openedMrpackPath: string | null;
  // An instance id asked for from outside (second start), launched once it is in the list.
  pendingLaunchId: string | null;
}

export class Launcher {
  readonly cache: PageCache;
  readonly notifications: Notifications;
  readonly jobs: Jobs;
  readonly jobWaits: JobWaits;
  readonly settings: SettingsStore;
  readonly instances: Instances;
  readonly instanceDialogs: InstanceDialogsController;
  readonly accounts: Accounts;
  readonly heads: Heads;
  readonly skins: SkinSourceEnv;
  readonly console: GameConsole;
  readonly consoleWindow: ConsoleWindowLink;
  readonly manageConsole: ManageConsolePanel;
  readonly play: Store<PlayState>;
  readonly catalogue: Catalogue;
  readonly installer: Installer;
  readonly game: GameLauncher;
  readonly navigation: ShellNavigation;
  readonly split: SplitView;
  readonly tabs: Tabs;
  readonly background: BackgroundPicture;
  // Loading until the first settings record, then onboarding or the main shell.
  readonly root = new Store<RootView>("loading");
  readonly tour: ProductTour;
  // The accounts screen's part in view: its own list, or the launcher account's settings.
  readonly accountsSection = new Store<AccountsSection>("accounts");
  private justOnboarded = false;
  // A .mrpack opened during onboarding or the tour waits until the shell is the user's.
  private heldMrpack: string | null = null;
  readonly online: Online;
  readonly shell = new Store<ShellState>({ tab: "play", settingsTab: "game", accountMenuOpen: false, openedMrpackPath: null, pendingLaunchId: null });
  readonly sidebarOrder: Store<MainTab[]>;
  readonly version = new Store<string | null>(null);
  // The title of the project open in the content browser, for the presence line.
  readonly selectedModTitle = new Store<string | null>(null);
  readonly feed: NewsFeed;
  readonly updates: Updates;
  readonly remoteNotifications: RemoteNotifications;
  readonly socialPrompt: SocialPrompt;
  private unlisteners: Unlisten[] = [];
  // The instance detail is on screen with its console expanded.
  private manageConsoleExpanded = false;
  private disposed = false;
  private started = false;

  constructor(
    readonly deps: Deps,
    readonly raster: Raster = pageRaster(),
  ) {
    this.cache = new PageCache(() => deps.clock.now());
    this.sidebarOrder = new Store<MainTab[]>(mainTabOrder(deps.storage.get(SIDEBAR_ORDER_KEY)));
    this.notifications = new Notifications(deps.clock, deps.random, {
      notifyInfo: () => this.settings.state.get().settings?.notify_new_message !== false,
      soundsOn: () => this.soundsOn(),
      playSound: () => deps.page.playSound(NOTIFICATION_SOUND, NOTIFICATION_VOLUME),
    });
    this.jobs = new Jobs((jobId) => cancelJob(deps, jobId, "Не удалось остановить задачу:"));
    this.jobWaits = new JobWaits(deps);
    this.settings = new SettingsStore(deps, {
      saved: () => this.notify("success", "app.toast.settingsSaved"),
      gameDirectoryRefused: (msg, stopped) =>
        stopped ? this.notify("info", "app.toast.gameFolderMoveStopped") : this.notify("error", "app.toast.gameDirectoryRefused", { msg }),
      gameFolderMove: (folder) => this.startGameFolderMove(folder),
      patched: (patch) => {
        if (patch.open_launcher_on_profiles_tab !== undefined) this.tabs.switchTo(patch.open_launcher_on_profiles_tab ? "modpacks" : "play");
      },
    });
    this.instances = new Instances(deps, this.cache, { notify: (kind, key, values) => this.notify(kind, key, values) });
    this.online = new Online(deps, {
      activityInput: () => ({
        gameStatus: this.play.get().status,
        tab: this.shell.get().tab,
        instanceName: this.instances.state.get().selected?.name ?? null,
      }),
      t: (key, values) => this.t(key, values),
      // The notification plays its own sound, once, unless it merged into one on screen.
      toast: (message) => void this.notifications.show("info", message, { sound: true }),
      sessionEnded: () => this.notify("warning", "platform.toast.sessionExpired"),
    });
    this.accounts = new Accounts(deps, {
      notify: (kind, message, detail) => this.notifications.show(kind, message, { detail }),
      text: (key, values) => this.t(key, values),
      language: () => this.settings.state.get().language,
      openUrl,
      playSound: (url, volume) => deps.page.playSound(url, volume),
    });
    this.skins = {
      call: deps.call,
      raster,
      elySkinsBase: () => endpoints().elySkins,
      skinRenderBase: () => endpoints().skinRender,
      log: (message, error) => deps.log(message, error),
    };
    this.heads = new Heads({ ...this.skins, cache: new HeadCache(deps.storage, () => deps.clock.now(), (m, e) => deps.log(m, e)) });
    this.play = new Store<PlayState>({
      loader: initialLoader((k) => deps.storage.get(k)),
      entries: [],
      selectedId: null,
      loading: true,
      retrying: false,
      loadFailed: false,
      installedIds: [],
      unfinishedIds: [],
      loaderSet: [],
      fabricProfile: null,
      quiltProfile: null,
      status: "idle",
      launching: false,
      stopping: false,
      installing: false,
      paused: false,
      pausing: false,
      progress: null,
      launchWaiting: null,
      runningSince: null,
      otherVersionAsk: null,
      renameAsk: null,
    });
    this.manageConsole = new ManageConsolePanel(deps.storage);
    this.console = new GameConsole(deps.clock, deps.storage, deps.random, {
      selectedId: () => this.instances.state.get().selected?.id,
      gameRunning: () => this.play.get().status === "running",
      launching: () => this.play.get().launching,
      watching: () => this.consoleWatched(),
    });
    const ctx: PlayContext = {
      deps,
      state: this.play,
      settings: this.settings,
      instances: this.instances,
      accounts: this.accounts,
      console: this.console,
      jobs: this.jobs,
      notify: (kind, key, values, options) => this.notify(kind, key, values, options),
      showConsole: () => this.showConsole(),
      openConsoleForNotice: () => this.openConsoleForNotice(),
      launchContext: this.online.launchContext,
      reportLaunch: () => this.online.reportLaunch(),
    };
    this.catalogue = new Catalogue(ctx);
    this.installer = new Installer(ctx);
    this.game = new GameLauncher(ctx);
    this.consoleWindow = new ConsoleWindowLink(deps, this);
    this.instanceDialogs = new InstanceDialogsController(launcherDialogHost(this));
    this.split = new SplitView(deps.storage, true);
    this.tabs = new Tabs(this.shell, this.split, {
      soundsOn: () => this.soundsOn(),
      playTabSound: () => this.deps.page.playSound(TAB_SOUND, TAB_SOUND_VOLUME),
      tooNarrow: () => this.notify("warning", "app.splitView.tooNarrow"),
    });
    this.background = new BackgroundPicture(deps.call);
    this.tour = new ProductTour(deps.storage, {
      switchTab: (tab) => this.tabs.switchTo(tab),
      setAccountsSection: (section) => this.accountsSection.set(section),
      ended: () => this.releaseHeldMrpack(),
    });
    this.navigation = new ShellNavigation(
      this.shell,
      () => this.consoleEnabled() && !this.console.state.get().detached,
      (tab) => this.tabs.visible(tab),
    );
    const page = deps.page;
    this.feed = new NewsFeed({
      fetch: deps.fetch,
      timers: deps.clock,
      now: () => deps.clock.now(),
      cache: this.cache,
      bases: () => [page.endpoints().newsFeed, page.endpoints().newsMirror],
    });
    const loaded = () => this.settings.state.get().settings ?? undefined;
    this.updates = new Updates(
      {
        check: () => page.checkUpdate(),
        relaunch: () => page.relaunch(),
        openUrl: (url) => page.openUrl(url),
        settings: loaded,
        appVersion: () => this.version.get(),
        loadBanners: () => this.feed.loadBanners(),
        cachedBanners: (maxAge) => this.feed.cachedBanners(maxAge),
        notify: (kind, key, values, detail) => this.notify(kind, key, values, { detail }),
        log: deps.log,
        whenIdle: () => this.whenIdle(),
        closeAnyway: () => page.closeDuringUpdate(),
      },
      deps.storage,
      page.session,
      deps.clock,
    );
    this.remoteNotifications = new RemoteNotifications(this.feed, {
      settings: loaded,
      show: (n) => this.notifications.show(n.kind, n.text, { colorMsg: n.color, iconMsg: n.icon, always: true, silent: true }),
      playSound: () => page.playSound(NOTIFICATION_SOUND, NOTIFICATION_VOLUME),
      log: deps.log,
      closing: () => this.disposed,
    });
    this.socialPrompt = new SocialPrompt(deps.storage, () => deps.clock.now(), deps.random, deps.clock);
  }

  // No game runs or starts and no install job is in progress: an automatic update may restart.
  idle(): boolean {
    const p = this.play.get();
    return p.status !== "running" && !p.launching && !p.stopping && !p.installing && this.jobs.list.get().length === 0;
  }

  whenIdle(): Promise<void> {
    return new Promise((resolve) => {
      const offs: (() => void)[] = [];
      const test = () => {
        if (!this.idle()) return;
        for (const off of offs) off();
        resolve();
      };
      offs.push(this.play.subscribe(test), this.jobs.list.subscribe(test));
      test();
    });
  }

  t = (key: string, values?: TextValues): string => translate(this.settings.state.get().language, key, values);

  notify(kind: NotificationKind, key: string, values?: TextValues, options?: NotificationOptions): void {
    this.notifications.show(kind, this.t(key, values), options);
  }

  // The console is on while the setting asks for it, a version install runs or waits, or a notice
  // sent the user to it.
  consoleEnabled(): boolean {
    const p = this.play.get();
    return this.settings.effective().show_console_on_launch || p.installing || p.paused || this.console.state.get().openedForNotice;
  }

  // Someone looks at the console: the play screen's (shown while on), the detached window, or
  // the instance detail's expanded panel.
  consoleWatched(): boolean {
    const c = this.console.state.get();
    return c.detached || (this.consoleEnabled() && c.visible) || this.manageConsoleExpanded;
  }

  // The instance detail tells whether it is on screen with its console expanded (false when it
  // goes away); expanding it brings in the lines held meanwhile.
  onManageConsoleExpandedChange(expanded: boolean): void {
    const before = this.manageConsoleExpanded;
    this.manageConsoleExpanded = expanded;
    if (expanded && !before) this.console.releaseHeld();
  }

  showConsole(): void {
    this.console.state.update({ visible: true });
    this.console.releaseHeld();
  }

  // A notice that sends the user to the console opens it, wherever it is: the play screen's, on
  // even while the setting keeps it off, and the instance detail's, at the live output.
  openConsoleForNotice(): void {
    this.console.state.update({ visible: true, openedForNotice: true });
    this.console.releaseHeld();
    this.manageConsole.showLive();
  }

  setSidebarOrder(order: MainTab[]): void {
    this.sidebarOrder.set(mainTabOrder(JSON.stringify(order)));
    this.deps.storage.set(SIDEBAR_ORDER_KEY, JSON.stringify(order));
  }

  soundsOn(): boolean {
    return this.settings.current().ui_sounds_enabled !== false;
  }

  // A tab of a screen's own (the settings screen's bottom bar and sub-tabs) was pressed.
  tabSound(): void {
    if (this.soundsOn()) this.deps.page.playSound(TAB_SOUND, TAB_SOUND_VOLUME);
  }

  // Sidebar, links between screens and outside requests: the split view decides where it shows.
  setTab(tab: Tab): void {
    this.tabs.navigate(tab);
  }

  selectInstance(instance: SelectedInstance): void {
    this.instances.select(instance);
  }

  // The title bar's pill, a recent card and the sidebar's menu open the instance's own page, not
  // the list it is in.
  openInstance(instance: SelectedInstance): void {
    this.selectInstance(instance);
    this.navigation.requestInstancesView("manage", instance.id);
    this.setTab("modpacks");
  }

  setLoader(loader: Loader): void {
    this.catalogue.setLoader(loader);
  }

  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    this.online.start();
    const listen = async <T>(event: string, handler: (payload: T) => void) => {
      try {
        const off = await this.deps.events.listen<T>(event, handler);
        if (this.disposed) off();
        else this.unlisteners.push(off);
      } catch (error) {
        if (event === "game-console-line") this.deps.log("Не удалось подписаться на консоль игры:", error);
      }
    };
    await Promise.all([
      listen<ConsoleLinePayload | string>("game-console-line", (p) => this.console.receive(p)),
      listen<GameExitPayload>("game-process-exited", (p) => this.game.exited(p)),
      listen<PlaytimePayload>("playtime-updated", (p) => {
        this.instances.playtime(p);
        this.online.reportPlaytime(p?.delta_seconds);
      }),
      listen<DownloadProgress>("download-progress", (p) => this.progress(p)),
      listen<JobWaitingPayload>("job-waiting", (p) => this.jobWaits.received(p)),
      listen<CopyProgressPayload>("copy-progress", (p) => this.copyProgress(p)),
      listen<GameFolderLeftBehindPayload>("game-folder-left-behind", (p) => this.leftBehind(p)),
      listen<CatalogueRetryingPayload>("catalogue-retrying", (p) => this.catalogue.retrying(p)),
      listen<{ path?: unknown }>("mrpack-open-request", (p) => this.openMrpack(p?.path)),
      listen<{ profile_id?: unknown }>("profile-launch-request", (p) => this.requestLaunch(p?.profile_id)),
      listen<unknown>("updater://close-requested", () => this.updates.closeRequested()),
    ]);
    this.unlisteners.push(
      this.instances.state.subscribe(() => {
        this.catalogue.instanceChanged();
        this.launchPending();
        void this.settings.followInstance(this.instances.state.get().selected?.id ?? null);
      }),
    );
    this.unlisteners.push(this.followAccountsTab());
    this.unlisteners.push(
      this.settings.state.subscribe(() => {
        this.updates.settingsChanged();
        void this.remoteNotifications.load();
        this.followLook();
        this.decideRoot();
      }),
    );
    this.unlisteners.push(this.followPresence());
    this.socialPrompt.start();
    this.updates.startForcedPopup();
    this.deps.call("take_pending_profile_launch").then((id) => this.requestLaunch(id)).catch(() => {});
    this.deps.call("take_pending_mrpack_open").then((path) => this.openMrpack(path)).catch(() => {});
    const settingsLoaded = this.settings
      .load()
      .then(() => {
        if (this.settings.current().open_launcher_on_profiles_tab) this.shell.update({ tab: "modpacks" });
      })
      .finally(() => this.navigation.begin());
    await Promise.all([
      settingsLoaded.then(() => this.catalogue.load()),
      this.accounts.reload().then(async () => {
        if (this.root.get() === "shell") await this.accounts.nameUnnamed();
      }),
      this.instances.loadSelected(),
      this.instances.loadList(),
    ]);
  }

  // Outside requests: a .mrpack path shows the instances screen, which imports it; a launch
  // request waits until its instance is in the list.
  openMrpack(path: unknown): void {
    const trimmed = typeof path === "string" ? path.trim() : "";
    if (!trimmed) return;
    if (this.root.get() !== "shell" || this.tour.state.get().active) {
      this.heldMrpack = trimmed;
      return;
    }
    this.shell.update({ openedMrpackPath: trimmed });
    this.setTab("modpacks");
  }

  private releaseHeldMrpack(): void {
    const path = this.heldMrpack;
    this.heldMrpack = null;
    if (path) this.openMrpack(path);
  }

  // The show rule, again whenever the settings record arrives or changes.
  private decideRoot(): void {
    const { ready } = this.settings.state.get();
    const decision = decideRootView(ready ? this.settings.current().onboarding_completed : undefined, this.deps.storage);
    if (decision.recordCompletion) this.settings.correctLoaded({ onboarding_completed: true });
    const before = this.root.get();
    if (decision.view === before) return;
    this.root.set(decision.view);
    if (decision.view !== "shell") return;
    // Named in the language the user settled on, once the shell is theirs.
    void this.accounts.nameUnnamed();
    const onboarded = this.justOnboarded;
    this.justOnboarded = false;
    if (tourStartsNow(onboarded, this.deps.storage)) this.tour.start();
    else this.releaseHeldMrpack();
  }

  completeOnboarding(): void {
    this.justOnboarded = true;
    this.deps.storage.set(ONBOARDING_COMPLETED_KEY, "1");
    this.deps.storage.remove(FORCE_ONBOARDING_KEY);
    this.settings.save({ onboarding_completed: true });
  }

  // The help dialog's replay: from the play tab, with the accounts screen on its own list.
  replayTour(): void {
    this.tabs.switchTo("play");
    this.accountsSection.set("accounts");
    this.tour.start();
  }

  consumeMrpackPath(): void {
    this.shell.update({ openedMrpackPath: null });
  }

  requestLaunch(id: unknown): void {
    const trimmed = typeof id === "string" ? id.trim() : "";
    if (!trimmed) return;
    this.shell.update({ pendingLaunchId: trimmed });
    this.launchPending();
  }

  private launchPending(): void {
    const id = this.shell.get().pendingLaunchId;
    if (!id) return;
    const entry = this.instances.state.get().list.find((e) => e.id === id);
    if (!entry) return;
    this.shell.update({ pendingLaunchId: null });
    void this.game.quickLaunch(entry);
  }

  // The split view's setting and the background picture follow the settings record.
  private followLook(): void {
    const record = this.settings.state.get().settings;
    if (record) this.split.setEnabled(record.split_view_enabled === true);
    this.background.follow(this.settings.current().background_image_url);
  }

  private followPresence(): Unlisten {
    const stores = [this.shell, this.settings.state, this.selectedModTitle, this.instances.state, this.play] as Store<unknown>[];
    return followPresence(stores, {
      inputs: () => {
        const selected = this.instances.state.get().selected;
        const play = this.play.get();
        return {
          enabled: this.settings.current().discord_rpc_enabled !== false,
          tab: this.shell.get().tab,
          language: this.settings.state.get().language,
          modTitle: this.selectedModTitle.get(),
          instanceName: selected?.name ?? null,
          instanceVersion: selected?.game_version ?? null,
          instanceLoader: selected?.loader ?? null,
          status: play.status,
          playLoader: play.loader,
          playVersion: play.selectedId,
        };
      },
      t: (language) => (key) => translate(language, key),
      update: (payload) => this.deps.call("discord_presence_update", payload),
      clear: () => this.deps.call("discord_presence_clear"),
    });
  }

  // Entering the accounts tab reloads the account and the list; leaving it saves the nickname.
  private followAccountsTab(): Unlisten {
    let previous = this.shell.get().tab;
    return this.shell.subscribe(() => {
      const tab = this.shell.get().tab;
      if (tab === previous) return;
      if (tab === "accounts") void this.accounts.reload();
      else if (previous === "accounts") void this.accounts.nickname.leaveTab();
      previous = tab;
    });
  }

  dispose(): void {
    this.disposed = true;
    this.online.dispose();
    this.accounts.dispose();
    for (const off of this.unlisteners) off();
    this.unlisteners = [];
    this.notifications.dispose();
    this.updates.dispose();
    this.settings.dispose();
    this.instanceDialogs.settings.flushMemory();
    this.console.dispose();
    this.consoleWindow.dispose();
  }

  // The card of a move of the game data to `folder` (null: the default folder), whose Cancel
  // puts the data back where it was.
  startGameFolderMove(folder: string | null): GameFolderMove {
    const jobId = this.jobs.makeId("game-folder");
    this.jobs.startCopy(jobId, folder ?? this.t("app.downloads.defaultGameFolder"), "move");
    return { jobId, stopped: () => this.jobs.stopped(jobId), end: () => this.jobs.finish(jobId) };
  }

  // What a move of the game data left in the old folder: said where, with the entries beneath.
  private leftBehind(payload: GameFolderLeftBehindPayload): void {
    if (!payload || typeof payload !== "object" || typeof payload.old_root !== "string") return;
    const entries = Array.isArray(payload.entries) ? payload.entries.filter((e) => typeof e === "string") : [];
    const count = typeof payload.count === "number" ? payload.count : entries.length;
    const more = count > entries.length ? ["…"] : [];
    this.notify("warning", "app.toast.gameFolderLeftBehind", { folder: payload.old_root, count: String(count) }, { detail: [...entries, ...more].join("\n") });
  }

  // A copy's figures go to the card of its job (the card's id is the job's), if one shows it.
  private copyProgress(payload: CopyProgressPayload): void {
    if (!payload || typeof payload !== "object" || typeof payload.job_id !== "string") return;
    const language = this.settings.state.get().language;
    const { bytes_done, bytes_total, files_done, files_total } = payload;
    const percent = bytes_total > 0 ? (bytes_done / bytes_total) * 100 : files_total > 0 ? (files_done / files_total) * 100 : null;
    const detail = this.t("app.downloads.copied", {
      files: String(files_done),
      filesTotal: String(files_total),
      size: formatSize(language, bytes_done, "bytes"),
      sizeTotal: formatSize(language, bytes_total, "bytes"),
    });
    this.jobs.setCopyProgress(payload.job_id, percent, detail);
  }

  private progress(payload: DownloadProgress): void {
    if (!payload || typeof payload !== "object") return;
    this.play.update({ progress: payload });
    // The launch's own figures are no install's: what it waits for shows at the play controls.
    if (this.game.launchFigure(payload)) return;
    const own = typeof payload.version_id === "string" ? `version:${payload.version_id}` : null;
    const percent = (payload.total ?? 0) > 0 ? (payload.percent ?? null) : null;
    const waiting = typeof payload.waiting === "string" && payload.waiting ? payload.waiting : null;
    // A loader's install reports its steps under other version ids than the one installed: while
    // the play screen installs, every figure no other job owns is its job's, which its bar shows.
    const playJob = this.play.get().installing ? this.installer.job() : null;
    if (playJob && (own === null || own === playJob || !this.jobs.list.get().some((j) => j.id === own))) this.jobs.setPercent(playJob, percent, waiting);
    else if (own) this.jobs.setPercent(own, payload.percent ?? null, waiting);
  }
}
