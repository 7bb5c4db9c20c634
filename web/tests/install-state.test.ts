// The play logic's state transitions through a fake bridge: install runs, pause, resume and
// cancel, launch and exit.
import { describe, expect, it } from "vitest";
import type { Loader } from "../src/bridge/records";
import { Launcher } from "../src/state/launcher";
import { isInstalled, isUnfinished } from "../src/state/play/catalogue";
import { selectedEntry } from "../src/state/play/context";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { deferred, fakeDeps, settle } from "./fake-deps";

const VERSION = { id: "1.21.1", version_type: "release", url: "http://v/1.21.1.json", release_time: "" };

// The launcher while its start runs (its last step loads the version list).
function starting(handlers: Record<string, unknown> = {}) {
  const world = fakeDeps({
    get_settings: { ...FALLBACK_SETTINGS, show_console_on_launch: true },
    set_settings: null,
    list_launcher_accounts: [],
    get_profile: { nickname: "Alex", has_ms_access_token: true },
    get_selected_profile: null,
    get_profiles: [],
    list_installed_versions: [],
    fetch_versions_for_loader: [VERSION],
    cancel_download: null,
    ...handlers,
  });
  const launcher = new Launcher(world.deps);
  return { ...world, launcher, running: launcher.start() };
}

async function started(handlers: Record<string, unknown> = {}) {
  const world = starting(handlers);
  await world.running;
  return world;
}

describe("install runs", () => {
  it("a run that ends after its cancel does not clear a newer run", async () => {
    const runs = [deferred<null>(), deferred<null>()];
    let n = 0;
    const { launcher } = await started({ install_version: () => runs[n++].promise });
    void launcher.installer.install();
    await settle();
    launcher.installer.cancel();
    expect(launcher.play.get().installing).toBe(false);
    void launcher.installer.install();
    await settle();
    expect(launcher.play.get().installing).toBe(true);
    runs[0].reject("Загрузка отменена");
    await settle();
    expect(launcher.play.get().installing).toBe(true);
    expect(launcher.jobs.list.get().map((j) => j.id)).toEqual(["version:1.21.1"]);
    expect(launcher.notifications.state.get().toasts.filter((t) => t.kind === "error")).toEqual([]);
    runs[1].resolve(null);
    await settle();
    expect(launcher.play.get()).toMatchObject({ installing: false, paused: false, installedIds: ["1.21.1"] });
    expect(launcher.jobs.list.get()).toEqual([]);
  });

  it("a cancel made while paused does not silence the next install's failure", async () => {
    const first = deferred<null>();
    let n = 0;
    const { launcher } = await started({ install_version: () => (n++ === 0 ? first.promise : Promise.reject("disk full")) });
    void launcher.installer.install();
    await settle();
    launcher.installer.pause();
    first.reject("Загрузка отменена");
    await settle();
    expect(launcher.play.get()).toMatchObject({ installing: false, paused: true });
    expect(launcher.jobs.list.get()[0].status).toBe("paused");
    launcher.installer.cancel();
    expect(launcher.play.get().paused).toBe(false);
    expect(launcher.jobs.list.get()).toEqual([]);
    await launcher.installer.install();
    const errors = launcher.notifications.state.get().centre.filter((i) => i.kind === "error").map((i) => i.message);
    expect(errors).toEqual(["Ошибка установки: disk full"]);
  });
});

describe("an install that stopped on the way", () => {
  it("is offered to be finished, not played, and what a failed run leaves is read again", async () => {
    let unfinished = ["1.21.1"];
    let installed: string[] = [];
    let n = 0;
    const { launcher, named } = await started({
      list_installed_versions: () => installed,
      list_unfinished_versions: () => unfinished,
      install_version: () => (n++ === 0 ? Promise.reject("HTTP 503") : Promise.resolve(null)),
      launch_game: { launch_id: 1 },
    });
    const view = () => ({ installed: isInstalled(launcher.play.get(), selectedEntry(launcher.play.get())), unfinished: isUnfinished(launcher.play.get(), selectedEntry(launcher.play.get())) });
    expect(view()).toEqual({ installed: false, unfinished: true });
    // The main button finishes it with the same install, and never launches it.
    launcher.game.primaryAction(() => void launcher.installer.install());
    await settle();
    expect(named("launch_game")).toEqual([]);
    expect(named("install_version")).toEqual([expect.objectContaining({ versionId: "1.21.1", versionUrl: VERSION.url })]);
    expect(named("list_unfinished_versions").length).toBe(2);
    expect(view()).toEqual({ installed: false, unfinished: true });
    // A version whose first run failed before it wrote anything says install once read again.
    unfinished = [];
    launcher.play.update({ unfinishedIds: ["1.21.1", "1.20.1"] });
    installed = ["1.21.1"];
    await launcher.installer.install();
    expect(launcher.play.get()).toMatchObject({ installedIds: ["1.21.1"], unfinishedIds: ["1.20.1"] });
    expect(view()).toEqual({ installed: true, unfinished: false });
  });
});

describe("pause", () => {
  it("shows at once that the install is pausing until its run reports it stopped, and ends the run's own job alone", async () => {
    const runs = [deferred<null>(), deferred<null>()];
    let n = 0;
    const { launcher, named } = await started({ install_version: () => runs[n++].promise });
    void launcher.installer.install();
    await settle();
    launcher.installer.pause();
    expect(launcher.play.get()).toMatchObject({ installing: true, pausing: true, paused: false });
    // A second press while it pauses asks nothing more.
    launcher.installer.pause();
    const { jobId } = named("install_version")[0] as { jobId?: string };
    expect(jobId).toMatch(/^install-/);
    expect(named("cancel_download")).toEqual([{ jobId }]);
    runs[0].reject("Загрузка отменена пользователем");
    await settle();
    expect(launcher.play.get()).toMatchObject({ installing: false, pausing: false, paused: true });
    expect(launcher.notifications.state.get().toasts.filter((t) => t.kind === "error")).toEqual([]);

    // The resumed install is another run, with a job of its own; a cancel while paused asks nothing.
    launcher.installer.cancel();
    expect(named("cancel_download")).toHaveLength(1);
    void launcher.installer.install();
    await settle();
    expect(named("install_version")).toHaveLength(2);
    expect((named("install_version")[1] as { jobId?: string }).jobId).not.toBe(jobId);
    runs[1].resolve(null);
    await settle();
  });

  it.each<[Loader, string, string, unknown]>([
    ["fabric", "fetch_fabric_loaders", "install_fabric", [{ version: "0.16.0" }]],
    ["neoforge", "fetch_neoforge_builds_for_game", "install_neoforge", [{ version: "21.1.5" }]],
  ])("a %s install paused during its loader list stops before its install call, and resumes whole", async (loader, list, install, answer) => {
    const lists = [deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    const { launcher, named } = await started({
      list_installed_fabric_game_versions: [],
      get_installed_fabric_profile_id: null,
      // A game version without a build of its own: its first build is looked up at install.
      fetch_neoforge_versions: [VERSION],
      [list]: () => lists[n++].promise,
      [install]: "fabric-loader-0.16.0-1.21.1",
    });
    launcher.setLoader(loader);
    await settle();
    void launcher.installer.install();
    await settle();
    launcher.installer.pause();
    // The list's answer comes all the same: the cancel found no download under way.
    lists[0].resolve(answer);
    await settle();
    expect(named(install)).toEqual([]);
    expect(launcher.play.get()).toMatchObject({ installing: false, paused: true });
    expect(launcher.jobs.list.get()[0].status).toBe("paused");
    launcher.installer.resume();
    lists[1].resolve(answer);
    await settle();
    expect(named(install)).toHaveLength(1);
    expect(launcher.play.get()).toMatchObject({ installing: false, paused: false });
    expect(launcher.jobs.list.get()).toEqual([]);
  });

  it("an install that finishes although a pause was asked is shown finished, not paused", async () => {
    const run = deferred<null>();
    const { launcher } = await started({ install_version: () => run.promise });
    void launcher.installer.install();
    await settle();
    launcher.installer.pause();
    run.resolve(null);
    await settle();
    expect(launcher.play.get()).toMatchObject({ installing: false, paused: false, pausing: false, installedIds: ["1.21.1"] });
    expect(launcher.jobs.list.get()).toEqual([]);
    expect(launcher.installer.job()).toBeNull();
  });

  it("a pause the native side refuses gives the button back", async () => {
    const run = deferred<null>();
    const { launcher } = await started({ install_version: () => run.promise, cancel_download: () => Promise.reject("no bridge") });
    void launcher.installer.install();
    await settle();
    launcher.installer.pause();
    await settle();
    expect(launcher.play.get()).toMatchObject({ installing: true, pausing: false });
    run.resolve(null);
    await settle();
  });
});

describe("install progress", () => {
  it("the play screen's job takes the figures its install reports under a loader's ids, and leaves another job's", async () => {
    const run = deferred<string>();
    const { launcher, emit } = await started({
      list_installed_fabric_game_versions: [],
      get_installed_fabric_profile_id: null,
      fetch_fabric_loaders: [{ version: "0.16.0" }],
      install_fabric: () => run.promise,
    });
    launcher.setLoader("fabric");
    await settle();
    void launcher.installer.install();
    await settle();
    const percentOf = (id: string | null) => launcher.jobs.list.get().find((j) => j.id === id)?.percent;
    const playJob = launcher.installer.job();
    expect(playJob).toBe("version:1.21.1");
    // The loader's libraries count under its profile id.
    emit("download-progress", { version_id: "fabric-loader-0.16.0-1.21.1", downloaded: 30, total: 120, percent: 25 });
    expect(percentOf(playJob)).toBe(25);
    // An instance's install of its game version has a job of its own, which keeps its figures.
    launcher.jobs.start("version:1.20.1", "1.20.1", "version");
    emit("download-progress", { version_id: "1.20.1", downloaded: 10, total: 100, percent: 10 });
    expect([percentOf(playJob), percentOf("version:1.20.1")]).toEqual([25, 10]);
    // A figure without a total is no figure of the whole.
    emit("download-progress", { version_id: "1.21.1", downloaded: 5, total: 0, percent: 100 });
    expect(percentOf(playJob)).toBeNull();
    run.resolve("fabric-loader-0.16.0-1.21.1");
    await settle();
    expect(percentOf(playJob)).toBeUndefined();
  });

  it("a figure that says the install waits shows the wait on its job until a figure without it", async () => {
    const run = deferred<null>();
    const { launcher, emit } = await started({ install_version: () => run.promise });
    void launcher.installer.install();
    await settle();
    const job = () => launcher.jobs.list.get().find((j) => j.id === launcher.installer.job());
    const waiting = "Ожидание: версия 1.21.1 сейчас удаляется";
    emit("download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0, waiting });
    expect([job()?.waiting, job()?.percent]).toEqual([waiting, null]);
    emit("download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0 });
    expect(job()?.waiting).toBeNull();
    emit("download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0, waiting });
    emit("download-progress", { version_id: "1.21.1", downloaded: 40, total: 100, percent: 40 });
    expect([job()?.waiting, job()?.percent]).toEqual([null, 40]);
    run.resolve(null);
    await settle();
  });
});

describe("a launch that waits", () => {
  it("shows what it waits for at the play controls, and its cancel ends its own job silently", async () => {
    const answer = deferred<{ launch_id: number }>();
    const { launcher, emit, named } = await started({
      list_installed_versions: ["1.21.1"],
      launch_game: () => answer.promise,
      set_profile: null,
      cancel_download: () => {
        answer.reject("Загрузка отменена пользователем");
        return null;
      },
    });
    const launched = launcher.game.launch();
    await settle();
    const waiting = "Ожидание: версия 1.21.1 сейчас удаляется";
    emit("download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0, waiting });
    expect(launcher.play.get()).toMatchObject({ launching: true, launchWaiting: waiting });
    // Another job's figure says nothing of the launch.
    emit("download-progress", { version_id: "1.20.4", downloaded: 0, total: 0, percent: 0, waiting: "Ожидание: другое" });
    expect(launcher.play.get().launchWaiting).toBe(waiting);
    // The launch's job is no install's: no job card takes its wait.
    expect(launcher.jobs.list.get()).toEqual([]);

    launcher.game.cancelLaunch();
    await launched;
    // The cancel names the launch's job: nothing else that runs is ended by it.
    const { jobId } = named("launch_game")[0] as { jobId?: string };
    expect(jobId).toMatch(/^launch-/);
    expect(named("cancel_download")).toEqual([{ jobId }]);
    expect(launcher.play.get()).toMatchObject({ launching: false, launchWaiting: null, status: "idle" });
    expect(launcher.notifications.state.get().centre).toEqual([]);
    expect(launcher.online.launchContext.get()).toBeNull();
  });

  it("a figure without the wait clears it, and a failure with no cancel pressed is shown", async () => {
    const answer = deferred<{ launch_id: number }>();
    const { launcher, emit, named } = await started({ list_installed_versions: ["1.21.1"], launch_game: () => answer.promise, set_profile: null });
    const launched = launcher.game.launch();
    await settle();
    emit("download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0, waiting: "Ожидание: Java устанавливается другим процессом" });
    emit("download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0 });
    expect(launcher.play.get().launchWaiting).toBeNull();
    answer.reject("java missing");
    await launched;
    expect(named("cancel_download")).toEqual([]);
    expect(launcher.notifications.state.get().centre.map((i) => i.message)).toEqual([expect.stringContaining("java missing")]);
  });
});

describe("the version list", () => {
  it("says so while its service is tried again, and its failure leads with the page's words, the native reason beneath", async () => {
    const answer = deferred<unknown>();
    const { launcher, emit, running } = starting({ fetch_versions_for_loader: () => answer.promise });
    await settle();
    expect(launcher.play.get()).toMatchObject({ loading: true, retrying: false });
    // Another list's retries are not this one's.
    emit("catalogue-retrying", { catalogue: "forge", wait_ms: 1000 });
    expect(launcher.play.get().retrying).toBe(false);
    emit("catalogue-retrying", { catalogue: "vanilla", wait_ms: 1000 });
    expect(launcher.play.get().retrying).toBe(true);
    const native = "Ошибка загрузки манифеста версий: Ошибка запроса http://127.0.0.1:9/m.json: Couldn't connect to server";
    answer.reject(native);
    await running;
    expect(launcher.play.get()).toMatchObject({ loading: false, retrying: false, loadFailed: true, entries: [] });
    expect(launcher.notifications.state.get().toasts.map((t) => [t.kind, t.message, t.detail])).toEqual([["error", "Не удалось загрузить список версий.", native]]);
  });
});

describe("a version list that did not load", () => {
  // Shown again, the picker asks anew; a list that loaded or is loading is not asked again.
  it("is asked for anew when the picker is shown again, and only then", async () => {
    let refuse = true;
    const { launcher, running, named } = starting({ fetch_versions_for_loader: () => (refuse ? Promise.reject("HTTP 503") : Promise.resolve([VERSION])) });
    await running;
    expect(launcher.play.get().loadFailed).toBe(true);
    launcher.catalogue.shown();
    await settle();
    expect([named("fetch_versions_for_loader").length, launcher.play.get().loadFailed]).toEqual([2, true]);
    refuse = false;
    launcher.catalogue.shown();
    await settle();
    expect(launcher.play.get()).toMatchObject({ loadFailed: false, selectedId: VERSION.id });
    launcher.catalogue.shown();
    await settle();
    expect(named("fetch_versions_for_loader")).toHaveLength(3);
  });
});

describe("launch and exit", () => {
  it.each([
    [1, 60_000, "error", "(код 1)", "stopped"],
    [0, 3_000, "warning", "(код 0)", "stopped"],
    [0, 60_000, null, null, "stopped"],
  ])("exit code %s after %s ms", async (code, after, kind, text, status) => {
    const { launcher, clock, emit } = await started({ list_installed_versions: ["1.21.1"], launch_game: { launch_id: 1 }, set_profile: null });
    await launcher.game.launch();
    expect(launcher.play.get().status).toBe("running");
    clock.advance(after);
    emit("game-process-exited", { exit_code: code, launch_id: 1 });
    expect(launcher.play.get().status).toBe(status);
    const shown = launcher.notifications.state.get().centre.filter((i) => i.kind === "error" || i.kind === "warning");
    expect(shown.map((i) => i.kind)).toEqual(kind ? [kind] : []);
    if (text) expect(shown[0].message).toContain(text);
  });

  it("an early exit's notice opens the console, even while the setting keeps it off, until the next launch", async () => {
    const { launcher, emit } = await started({
      get_settings: { ...FALLBACK_SETTINGS, show_console_on_launch: false },
      list_installed_versions: ["1.21.1"],
      launch_game: { launch_id: 1 },
      set_profile: null,
    });
    launcher.console.toggleVisible();
    launcher.manageConsole.setExpanded(false);
    const opened = () => [launcher.consoleEnabled(), launcher.console.state.get().visible, launcher.manageConsole.state.get().expanded];
    await launcher.game.launch();
    expect(opened()).toEqual([false, false, false]);
    emit("game-process-exited", { exit_code: 1, launch_id: 1 });
    expect(opened()).toEqual([true, true, true]);
    expect(launcher.notifications.state.get().toasts.map((t) => t.message)).toEqual([expect.stringContaining("смотрите в консоли")]);
    await launcher.game.launch();
    expect(launcher.consoleEnabled()).toBe(false);
  });

  it("a last line with Exception turns the exit into a crash, and an exit of another window's game is ignored", async () => {
    const { launcher, emit } = await started({ list_installed_versions: ["1.21.1"], launch_game: { launch_id: 1 }, set_profile: null });
    emit("game-process-exited", { exit_code: 1, launch_id: 9 });
    expect(launcher.notifications.state.get().centre).toHaveLength(0);
    await launcher.game.launch();
    emit("game-process-exited", { exit_code: 1, launch_id: 9 });
    expect(launcher.play.get().status).toBe("running");
    expect(launcher.notifications.state.get().centre).toHaveLength(0);
    emit("game-console-line", { line: "java.lang.IllegalStateException: boom", source: "stderr" });
    emit("game-process-exited", { exit_code: 0, launch_id: 1 });
    expect(launcher.play.get().status).toBe("crashed");
  });

  it("a game that ends before its launch is answered still reports its code", async () => {
    const answer = deferred<{ launch_id: number }>();
    const { launcher, emit } = await started({ list_installed_versions: ["1.21.1"], launch_game: () => answer.promise, set_profile: null });
    const launched = launcher.game.launch();
    await settle();
    emit("game-process-exited", { exit_code: 3, launch_id: 7 });
    answer.resolve({ launch_id: 7 });
    await launched;
    expect(launcher.play.get()).toMatchObject({ status: "stopped", launching: false });
    expect(launcher.online.launchContext.get()).toBeNull();
    const shown = launcher.notifications.state.get().centre.filter((i) => i.kind === "error" || i.kind === "warning");
    expect(shown.map((i) => [i.kind, i.message])).toEqual([["error", expect.stringContaining("(код 3)")]]);
  });

  // The stopped game's watcher announces its end only at its next poll: that can be heard while
  // the next launch waits for its answer, or after it.
  it.each(["before", "after"])("a stopped game's exit heard %s the next launch's answer is not the next game's", async (when) => {
    const second = deferred<{ launch_id: number }>();
    const answers = [Promise.resolve({ launch_id: 1 }), second.promise];
    const { launcher, emit, clock } = await started({ list_installed_versions: ["1.21.1"], launch_game: () => answers.shift(), stop_game: null, set_profile: null });
    await launcher.game.launch();
    await launcher.game.stop();
    expect(launcher.play.get().status).toBe("stopped");
    const launched = launcher.game.launch();
    await settle();
    if (when === "before") emit("game-process-exited", { exit_code: null, launch_id: 1 });
    second.resolve({ launch_id: 2 });
    await launched;
    if (when === "after") emit("game-process-exited", { exit_code: null, launch_id: 1 });
    expect(launcher.play.get().status).toBe("running");
    expect(launcher.notifications.state.get().centre).toEqual([]);
    // The new game's own exit is still its own.
    clock.advance(60_000);
    emit("game-process-exited", { exit_code: 3, launch_id: 2 });
    expect(launcher.play.get().status).toBe("stopped");
    expect(launcher.notifications.state.get().centre.map((i) => i.message)).toEqual([expect.stringContaining("(код 3)")]);
  });

  it("shows the game's lines when a version runs without an instance", async () => {
    const { launcher, emit, clock } = await started({ list_installed_versions: ["1.21.1"], launch_game: { launch_id: 1 }, set_profile: null });
    await launcher.game.launch();
    emit("game-console-line", { line: "Fake game ready", source: "stdout" });
    clock.advance(150);
    expect(launcher.console.shownLines().map((l) => l.line)).toEqual(["Fake game ready"]);
  });

  // The console follows the selected instance's own setting, as the settings screen shows it.
  it.each([
    ["the instance asks for the console and the launcher does not", false, true],
    ["the launcher asks for it and the instance does not", true, false],
  ])("%s", async (_, launcherWide, own) => {
    const instance = (id: string) => ({ id, name: id, game_version: "1.21.1", loader: "vanilla", loader_version: null });
    const { launcher } = await started({
      get_settings: { ...FALLBACK_SETTINGS, show_console_on_launch: launcherWide },
      get_selected_profile: instance("own"),
      // Another instance keeps the launcher's choice.
      get_effective_settings: ({ profileId }: Record<string, unknown>) => ({ ...FALLBACK_SETTINGS, show_console_on_launch: profileId === "own" ? own : launcherWide }),
      update_profile_settings: null,
      list_installed_versions: ["1.21.1"],
      launch_game: { launch_id: 1 },
      set_profile: null,
    });
    await settle();
    expect(launcher.consoleEnabled()).toBe(own);
    launcher.console.state.update({ visible: false });
    await launcher.game.launch();
    expect(launcher.console.state.get().visible).toBe(own);

    // A quick launch of another instance asks for that one's own choice.
    launcher.console.state.update({ visible: false });
    launcher.play.update({ status: "stopped" });
    await launcher.game.quickLaunch(instance("other"));
    expect(launcher.console.state.get().visible).toBe(launcherWide);
    await settle();
    expect(launcher.consoleEnabled()).toBe(launcherWide);

    // Switching it for the selected instance takes effect at once.
    launcher.settings.save({ show_console_on_launch: !launcherWide }, "other");
    expect(launcher.consoleEnabled()).toBe(!launcherWide);
  });

  it("keeps only identity fields of the account", async () => {
    const { launcher } = await started();
    expect(launcher.accounts.state.get().identity).toEqual({
      nickname: "Alex",
      ely_username: null,
      ely_uuid: null,
      mc_uuid: null,
      mc_username: null,
      microsoftLinked: false,
    });
  });
});

describe("launch to a server", () => {
  const online = [{ id: "la_1", label: "Notch", kind: "microsoft", is_active: true }];
  const offline = [{ id: "la_2", label: "Alex", kind: "offline", is_active: true }];

  it("refuses with the text of each check before calling the launch", async () => {
    const cases: [string, Record<string, unknown>, { requireOnlineAccount?: boolean }, string][] = [
      ["no version", { fetch_versions_for_loader: [] }, {}, "Сначала выберите версию Minecraft на вкладке Play."],
      ["not installed", {}, {}, "Сначала установите выбранную версию на вкладке Play."],
      ["offline account", { list_installed_versions: ["1.21.1"], list_launcher_accounts: offline }, { requireOnlineAccount: true }, "Войти в мир друга нельзя в офлайн-режиме. Войдите через Microsoft или Ely на вкладке Аккаунты."],
    ];
    for (const [name, handlers, options, text] of cases) {
      const { launcher, named } = await started({ launch_game: { launch_id: 1 }, set_profile: null, ...handlers });
      await expect(launcher.game.launchToServer("mc.example.net", options), name).rejects.toBe(text);
      expect(named("launch_game"), name).toEqual([]);
    }
    const { launcher } = await started({ list_installed_versions: ["1.21.1"], launch_game: { launch_id: 1 }, set_profile: null });
    await launcher.game.launchToServer("a.example.net");
    await expect(launcher.game.launchToServer("b.example.net")).rejects.toBe("Сначала закройте уже запущенную игру.");
  });

  it("launches the selected version into the server and remembers it for presence", async () => {
    const { launcher, named } = await started({ list_installed_versions: ["1.21.1"], list_launcher_accounts: online, launch_game: { launch_id: 1 }, set_profile: null });
    await launcher.game.launchToServer("mc.example.net:25565", { requireOnlineAccount: true });
    expect(named("launch_game")).toEqual([{ jobId: expect.stringMatching(/^launch-/), versionId: "1.21.1", versionUrl: "http://v/1.21.1.json", serverAddress: "mc.example.net:25565" }]);
    expect(named("set_profile")).toEqual([{ nickname: "Alex" }]);
    expect(launcher.play.get().status).toBe("running");
    expect(launcher.online.launchContext.get()).toMatchObject({ kind: "server", serverAddress: "mc.example.net:25565" });
  });

  it("hands a failed launch to the caller with the console target cleared", async () => {
    const { launcher } = await started({ list_installed_versions: ["1.21.1"], launch_game: () => Promise.reject("java missing"), set_profile: null });
    await expect(launcher.game.launchToServer("mc.example.net")).rejects.toBe("java missing");
    expect(launcher.console.target).toBeUndefined();
    expect(launcher.play.get()).toMatchObject({ launching: false, status: "idle" });
  });
});

describe("the version list at start", () => {
  it("shows the list the last start read before the services answer, and keeps it when they fail", async () => {
    const first = await started({ fetch_versions_for_loader: [VERSION, { ...VERSION, id: "1.20.1" }] });
    await settle();
    const storage = Object.fromEntries(first.store);
    const ids = (l: Launcher) => l.play.get().entries.map((e) => e.id);

    const answer = deferred<unknown>();
    const world = fakeDeps(
      { get_settings: FALLBACK_SETTINGS, list_launcher_accounts: [], get_profile: { nickname: "Alex" }, get_selected_profile: null, get_profiles: [], list_installed_versions: [], fetch_versions_for_loader: () => answer.promise },
      storage,
    );
    const launcher = new Launcher(world.deps);
    void launcher.start();
    await settle();
    expect([ids(launcher), launcher.play.get().selectedId]).toEqual([["1.21.1", "1.20.1"], "1.21.1"]);
    answer.resolve([{ ...VERSION, id: "1.22" }]);
    await settle();
    expect(ids(launcher)).toEqual(["1.22"]);

    const failing = fakeDeps({ ...world.handlers, fetch_versions_for_loader: () => Promise.reject("offline") }, Object.fromEntries(world.store));
    const offline = new Launcher(failing.deps);
    await offline.start();
    await settle();
    expect(ids(offline)).toEqual(["1.22"]);
    expect(offline.notifications.state.get().toasts.filter((t) => t.kind === "error").length).toBe(1);
  });
});
