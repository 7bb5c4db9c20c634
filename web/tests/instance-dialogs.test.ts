import { describe, expect, it } from "vitest";
import type { FileNode } from "../src/bridge/records";
import { detectConflicts, modKey } from "../src/state/instance-dialogs/conflicts";
import { ExportDialog } from "../src/state/instance-dialogs/export-dialog";
import { defaultSelection, filterTree, ignoresFromText, nodeState, selectedSummary, tick } from "../src/state/instance-dialogs/export-tree";
import type { DialogHost } from "../src/state/instance-dialogs/host";
import { ProfileSettings } from "../src/state/instance-dialogs/profile-settings";
import { Backups } from "../src/state/instance-dialogs/backups";
import { Screenshots } from "../src/state/instance-dialogs/screenshots";
import { outcomeOf, VersionChange } from "../src/state/instance-dialogs/version-change";
import type { InstanceListEntry } from "../src/state/instances";
import { Jobs } from "../src/state/jobs";
import { translate } from "../src/i18n";
import { instanceDialogs as deTexts } from "../src/i18n/de/instance-dialogs";
import { instanceDialogs as enTexts } from "../src/i18n/en/instance-dialogs";
import { instanceDialogs as esTexts } from "../src/i18n/es/instance-dialogs";
import { instanceDialogs as ruTexts } from "../src/i18n/ru/instance-dialogs";
import { deferred, fakeDeps, settle, type Handler } from "./fake-deps";

const file = (path: string, size = 10): FileNode => ({ path, name: path.split("/").pop()!, is_dir: false, size });
const dir = (path: string, children: FileNode[]): FileNode => ({
  path,
  name: path.split("/").pop()!,
  is_dir: true,
  size: children.reduce((a, c) => a + c.size, 0),
  children,
});

const TREE = [
  dir("config", [file("config/a.toml"), file("config/b.toml"), dir("config/sub", [file("config/sub/c.json")])]),
  dir("mods", [file("mods/sodium.jar", 100)]),
  dir("saves", [file("saves/world/level.dat")]),
  file("options.txt", 5),
];

const ENTRY: InstanceListEntry = {
  id: "p1",
  name: "Fabric 1.20",
  game_version: "1.20.1",
  loader: "fabric",
  loader_version: "0.15.0",
  icon_path: null,
  created_at: 0,
  play_time_seconds: 0,
  last_played_at: null,
  mods_count: 0,
  resourcepacks_count: 0,
  shaderpacks_count: 0,
  total_size_bytes: 0,
  directory: "/x",
};

function world(handlers: Record<string, Handler | unknown>, entry: InstanceListEntry = ENTRY) {
  const w = fakeDeps(handlers);
  const notes: { kind: string; key: string; values?: Record<string, unknown>; detail?: string }[] = [];
  const replaced: unknown[] = [];
  const host: DialogHost = {
    deps: w.deps,
    jobs: new Jobs(),
    notify: (kind, key, values, options) => void notes.push({ kind, key, values, ...(options ? { detail: options.detail } : {}) }),
    text: (key, values) => `${key}${values ? JSON.stringify(values) : ""}`,
    language: () => "ru",
    instance: (id) => (id === entry.id ? entry : undefined),
    reloadInstances: async () => {},
    showInstance: () => {},
    replaceInstance: (s) => void replaced.push(s),
    prepareInstallConsole: () => {},
    saveFile: async () => "/out/pack.mrpack",
    reveal: async () => {},
    confirm: () => true,
  };
  return { ...w, host, notes, replaced };
}

describe("export selection", () => {
  it("chooses the recommended top-level names, or everything but worlds, logs and the like", () => {
    expect([...defaultSelection(TREE)].sort()).toEqual(["config", "mods", "options.txt"]);
    const bare = [dir("saves", []), dir("logs", []), dir("kubejs", [file("kubejs/x.js")]), file("notes.md")];
    expect([...defaultSelection(bare)].sort()).toEqual(["kubejs", "notes.md"]);
  });

  it("unticking one file inside a ticked folder replaces the folder by its other files", () => {
    const next = tick(TREE, new Set(["config"]), file("config/b.toml"), false);
    expect([...next].sort()).toEqual(["config/a.toml", "config/sub/c.json"]);
    expect(nodeState(next, TREE[0])).toBe("some");
    // Ticking it again keeps the set at the files; the folder reads as whole.
    const back = tick(TREE, next, file("config/b.toml"), true);
    expect(nodeState(back, TREE[0])).toBe("all");
    // Ticking the folder itself folds its paths into the folder.
    expect([...tick(TREE, back, TREE[0], true)]).toEqual(["config"]);
  });

  it("unticking a nested folder under a chosen ancestor keeps its siblings", () => {
    const next = tick(TREE, new Set(["config"]), TREE[0].children![2], false);
    expect([...next].sort()).toEqual(["config/a.toml", "config/b.toml"]);
    expect(selectedSummary(TREE, next)).toEqual({ count: 2, size: 20 });
  });

  it("search keeps matching folders whole and others with their matching files only", () => {
    const shown = filterTree(TREE, "  C.JSON ");
    expect(shown.map((n) => n.path)).toEqual(["config"]);
    expect(shown[0].children!.map((n) => n.path)).toEqual(["config/sub"]);
    expect(filterTree(TREE, "mods")[0].children).toHaveLength(1);
  });

  it("sends pattern lines trimmed, without blanks and comments", () => {
    expect(ignoresFromText("  logs/ \n\n# keep saves\n*.log\r\n")).toEqual(["logs/", "*.log"]);
  });
});

describe("export dialog", () => {
  it("previews once 450 ms after the last change, and only the latest answer counts", async () => {
    const answers = [deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    const w = world({ list_build_files: TREE, preview_export: () => answers[n++].promise });
    const dialog = new ExportDialog(w.host);
    await dialog.open("p1");
    dialog.setFormat("zip");
    w.clock.advance(300);
    dialog.setIgnores("logs/");
    w.clock.advance(449);
    expect(w.named("preview_export")).toHaveLength(0);
    w.clock.advance(1);
    expect(w.named("preview_export")).toEqual([{ buildId: "p1", selected: ["config", "mods", "options.txt"], ignores: ["logs/"], format: "zip" }]);
    void dialog.preview();
    answers[1].resolve({ files: [], total_bytes: 2, download_bytes: 0, resolved_count: 0, override_count: 0 });
    await settle();
    answers[0].resolve({ files: [], total_bytes: 1, download_bytes: 0, resolved_count: 0, override_count: 0 });
    await settle();
    expect(dialog.state.get().preview?.total_bytes).toBe(2);
  });

  it("keeps the tree for its instance, refuses to close while exporting and takes the end from the event", async () => {
    const w = world({ list_build_files: TREE, export_build: null, preview_export: { files: [] } });
    const dialog = new ExportDialog(w.host);
    await dialog.open("p1");
    dialog.tickNode(TREE[2], true);
    dialog.close();
    await dialog.open("p1");
    expect(w.named("list_build_files")).toHaveLength(1);
    expect(dialog.state.get().selection.has("saves")).toBe(true);
    await dialog.exportBuild();
    expect(w.named("export_build")[0]).toMatchObject({ buildId: "p1", outPath: "/out/pack.mrpack", format: "mrpack" });
    expect(dialog.close()).toBe(false);
    w.emit("export-progress", { bytes_written: 1000, total_bytes: 4000, current_file: "mods/a.jar" });
    w.clock.advance(500);
    w.emit("export-progress", { bytes_written: 3000, total_bytes: 4000, current_file: "mods/b.jar" });
    expect(dialog.state.get().speed).toBe(4000);
    w.emit("export-finished", { path: "/out/pack.mrpack", resolved_count: "x", skipped_files: null });
    expect(dialog.state.get().finished).toEqual({ path: "/out/pack.mrpack", skipped: [], resolvedCount: 0, overrideCount: 0 });
    expect(dialog.close()).toBe(true);
    expect(w.notes.at(-1)).toMatchObject({ kind: "success", key: "modpacks.export.finished" });
  });

  it("warns on an empty selection instead of exporting", async () => {
    const w = world({ list_build_files: TREE, export_build: null });
    const dialog = new ExportDialog(w.host);
    await dialog.open("p1");
    dialog.clearAll();
    await dialog.exportBuild();
    expect(w.named("export_build")).toHaveLength(0);
    expect(w.notes).toContainEqual({ kind: "warning", key: "modpacks.export.selectAtLeastOnePath", values: undefined });
  });
});

describe("conflicts", () => {
  const items = (...names: string[]) => names.map((name) => ({ name, enabled: !name.endsWith(".disabled") }));

  it.each([
    ["sodium-fabric-0.5.3.jar", "sodium-fabric"],
    ["3dskinlayers-fabric-1.5.jar", "3dskinlayers-fabric-1.5"],
    ["Jei_1.20.1.ZIP", "jei"],
    ["a1-thing.jar", "a1-thing"],
  ])("%s has the key %s", (name, key) => expect(modKey(name)).toBe(key));

  it("finds one duplicate whose keep-latest keeps the newest, ignoring disabled files", () => {
    const found = detectConflicts(items("sodium-fabric-0.5.3.jar", "sodium-fabric-0.5.8.jar", "sodium-fabric-0.6.0.jar.disabled"), "fabric");
    expect(found).toHaveLength(1);
    expect(found[0].id).toBe("dup:sodium-fabric");
    expect(found[0].actions?.find((a) => a.kind === "keep_latest")?.keep).toBe("sodium-fabric-0.5.8.jar");
  });

  it("warns about a build for another loader, and flags mixed builds of one mod", () => {
    const mismatch = detectConflicts(items("jei-1.20.1-forge-15.2.0.jar"), "Fabric");
    expect(mismatch.map((c) => [c.id, c.severity, c.reason.values.variants])).toEqual([["loader:jei", "warning", "forge"]]);
    const mixed = detectConflicts(items("lib-1.0-forge.jar", "lib-1.0-fabric.jar"), "fabric");
    expect(mixed.map((c) => [c.id, c.severity, c.reason.values.variants ?? c.reason.values.name])).toEqual([
      ["dup:lib", "error", "lib"],
      ["mixed:lib", "error", "forge, fabric"],
    ]);
    expect(detectConflicts(items("jei-1.20.1-forge-15.2.0.jar"), "vanilla")).toEqual([]);
  });

  it("runs an action by switching off every other affected file, then checks again", async () => {
    let listed = items("sodium-fabric-0.5.3.jar", "sodium-fabric-0.5.8.jar");
    const w = world({
      get_system_memory_gb: 16,
      get_effective_settings: { ram_mb: 4096 },
      list_profile_items: () => listed,
      set_profile_item_enabled: (a: Record<string, unknown>) => {
        listed = listed.map((i) => (i.name === a.filename ? { ...i, enabled: false } : i));
        return null;
      },
    });
    const dialog = new ProfileSettings(w.host);
    dialog.open("p1");
    await settle();
    const [conflict] = dialog.state.get().conflicts;
    await dialog.runAction(conflict, conflict.actions!.find((a) => a.kind === "keep_latest")!);
    expect(w.named("set_profile_item_enabled")).toEqual([{ id: "p1", category: "mods", filename: "sodium-fabric-0.5.3.jar", enabled: false }]);
    expect(dialog.state.get().conflicts).toEqual([]);
  });
});

describe("instance settings", () => {
  const handlers = { get_system_memory_gb: 31.6, get_effective_settings: { ram_mb: 4096 }, list_profile_items: [], update_profile_settings: null };

  it("saves three quick slider moves once, and a release at once", async () => {
    const w = world(handlers);
    const dialog = new ProfileSettings(w.host);
    dialog.open("p1");
    await settle();
    expect(dialog.state.get().memoryGb).toBe(32);
    dialog.moveMemory(5);
    w.clock.advance(200);
    dialog.moveMemory(6);
    w.clock.advance(200);
    dialog.moveMemory(7);
    w.clock.advance(449);
    expect(w.named("update_profile_settings")).toHaveLength(0);
    w.clock.advance(1);
    await settle();
    expect(w.named("update_profile_settings")).toEqual([{ id: "p1", patch: { ram_mb: 7168 } }]);
    dialog.moveMemory(9);
    dialog.commitMemory(10);
    w.clock.advance(1000);
    await settle();
    expect(w.named("update_profile_settings").slice(1)).toEqual([{ id: "p1", patch: { ram_mb: 10240 } }]);
  });

  it("closing, or opening another instance, saves a waiting memory change for its own instance", async () => {
    const w = world(handlers);
    const dialog = new ProfileSettings(w.host);
    dialog.open("p1");
    dialog.moveMemory(3);
    dialog.open("p2");
    dialog.moveMemory(4);
    dialog.close();
    await settle();
    expect(w.named("update_profile_settings")).toEqual([
      { id: "p1", patch: { ram_mb: 3072 } },
      { id: "p2", patch: { ram_mb: 4096 } },
    ]);
    w.clock.advance(1000);
    expect(w.named("update_profile_settings")).toHaveLength(2);
  });
});

describe("version change", () => {
  const base = {
    fetch_all_versions: [
      { id: "1.21.1", version_type: "release", url: "https://meta/1.21.1.json" },
      { id: "1.20.1", version_type: "release", url: "https://meta/1.20.1.json" },
      { id: "24w10a", version_type: "snapshot", url: "https://meta/24w10a.json" },
    ],
    fetch_fabric_loaders: [{ version: "0.16.0", channel: "beta" }, { version: "0.15.0", channel: "stable" }],
    list_installed_versions: [],
    install_version: null,
    install_fabric: "fabric-loader-0.15.0-1.21.1",
    change_profile_version: { ...ENTRY, game_version: "1.21.1" },
    apply_profile_content_updates: 2,
    set_profile_item_enabled: null,
  };

  it("installs, switches, updates content, disables incompatible mods and names them", async () => {
    const incompatible = Array.from({ length: 10 }, (_, i) => ({ filename: `m${i}.jar`, enabled: i !== 3, title: `Mod ${i}` }));
    const w = world({
      ...base,
      check_profile_content_updates: (a: Record<string, unknown>) =>
        a.category === "mods" ? [{ filename: "a.jar", enabled: true, latestUrl: "u", latestFilename: "a2.jar" }] : a.category === "shaderpacks" ? Promise.reject("down") : [],
      check_profile_incompatible_content: incompatible,
    });
    const change = new VersionChange(w.host, () => {});
    change.open("p1");
    await settle();
    expect(change.state.get().versions.map((v) => v.id)).toEqual(["1.21.1", "1.20.1"]);
    change.setGameVersion("1.21.1");
    await settle();
    await change.confirm();
    expect(w.calls.map((c) => c.cmd).filter((c) => c.startsWith("install") || c === "change_profile_version")).toEqual(["install_version", "install_fabric", "change_profile_version"]);
    expect(w.named("install_version")).toEqual([{ versionId: "1.21.1", versionUrl: "https://meta/1.21.1.json" }]);
    expect(w.named("apply_profile_content_updates")[0].updates).toEqual([{ filename: "a.jar", enabled: true, latestUrl: "u", latestFilename: "a2.jar", latestSha1: null }]);
    expect(w.named("set_profile_item_enabled")).toHaveLength(9);
    const last = w.notes.at(-1)!;
    expect(last.key).toBe("modpacks.changeVersion.successWithUpdatesAndIncompatible");
    expect(last.values).toMatchObject({ count: 2, mods: "Mod 0, Mod 1, Mod 2, Mod 3, Mod 4, Mod 5, Mod 6, Mod 7", more: 'modpacks.changeVersion.incompatibleMore{"count":2}' });
    expect(w.replaced).toHaveLength(1);
    expect(change.state.get().open).toBe(false);
  });

  it("warns on the same versions, and lets only the loader version change", async () => {
    const w = world({ ...base, list_installed_versions: ["1.20.1"], check_profile_content_updates: [], check_profile_incompatible_content: [] });
    const change = new VersionChange(w.host, () => {});
    change.open("p1");
    await settle();
    expect(change.state.get().loaderVersion).toBe("0.15.0");
    await change.confirm();
    expect(w.notes).toContainEqual({ kind: "warning", key: "modpacks.changeVersion.sameVersion", values: undefined });
    change.setLoaderVersion("0.16.0");
    await change.confirm();
    expect(w.named("change_profile_version")).toEqual([{ id: "p1", gameVersion: "1.20.1", loaderVersion: "0.16.0" }]);
    expect(w.named("install_version")).toHaveLength(0);
    expect(w.notes.at(-1)?.key).toBe("modpacks.changeVersion.success");
  });

  it("fails without a manifest address and leaves the instance as it was", async () => {
    const w = world({ ...base, fetch_all_versions: [] });
    const change = new VersionChange(w.host, () => {});
    change.open("p1");
    await settle();
    change.setGameVersion("1.99");
    await change.confirm();
    expect(w.named("change_profile_version")).toHaveLength(0);
    expect(w.notes.at(-1)).toMatchObject({ kind: "error", key: "modpacks.changeVersion.failed" });
    expect(change.state.get().running).toBe(false);
  });

  // While its service is tried again the loader list says so; its failure, as a failed change's,
  // leads with the page's words, the native reason beneath.
  it("says while the loader list is retried, and a failure leads with the page's words, the reason beneath", async () => {
    const list = deferred<unknown>();
    const w = world({ ...base, fetch_fabric_loaders: () => list.promise, install_version: () => Promise.reject("HTTP 404 Not Found для http://meta/1.21.1.json") });
    const change = new VersionChange(w.host, () => {});
    change.open("p1");
    await settle();
    w.emit("catalogue-retrying", { catalogue: "fabric", wait_ms: 1000 });
    expect(change.state.get().retryingLoaders).toBe(false);
    w.emit("catalogue-retrying", { catalogue: "fabric-loaders", wait_ms: 1000 });
    expect(change.state.get()).toMatchObject({ loadingLoaders: true, retryingLoaders: true });
    const native = 'Ошибка запроса списка Fabric: HTTP 404 Not Found: {"error": "no"}';
    list.reject(native);
    await settle();
    expect(change.state.get()).toMatchObject({ loadingLoaders: false, retryingLoaders: false });
    expect(w.notes.at(-1)).toEqual({ kind: "error", key: "modpacks.toast.loadLoaderVersionsFailed", values: undefined, detail: native });
    change.setGameVersion("1.21.1");
    await settle();
    change.setLoaderVersion("0.15.0");
    await change.confirm();
    expect(w.notes.at(-1)).toEqual({ kind: "error", key: "modpacks.changeVersion.failed", values: undefined, detail: "HTTP 404 Not Found для http://meta/1.21.1.json" });
  });

  it("words the outcome by what happened", () => {
    const more = (n: number) => `+${n}`;
    expect(outcomeOf(0, [], more).key).toBe("modpacks.changeVersion.success");
    expect(outcomeOf(3, [], more)).toMatchObject({ kind: "success", values: { count: 3 } });
    expect(outcomeOf(0, ["A"], more)).toMatchObject({ kind: "warning", values: { mods: "A", more: "" } });
  });
});

describe("screenshots", () => {
  it("never runs more than three thumbnails at once and keeps at most 48", async () => {
    const shots = Array.from({ length: 100 }, (_, i) => ({ name: `s${i}.png`, path: `/s${i}.png`, modified_at: 100 - i, size_bytes: 1 }));
    let running = 0;
    let peak = 0;
    const pending: (() => void)[] = [];
    const w = world({
      list_screenshots: shots,
      get_screenshot_thumbnail: (a: Record<string, unknown>) => {
        if (a.maxSize === 1280) return "data:image/jpeg;base64,big";
        running++;
        peak = Math.max(peak, running);
        return new Promise((resolve) =>
          pending.push(() => {
            running--;
            resolve(`data:${String(a.name)}`);
          }),
        );
      },
    });
    const gallery = new Screenshots(w.host);
    gallery.open("p1");
    await settle();
    for (const s of shots) gallery.want(s.name);
    gallery.want("s5.png");
    while (pending.length > 0) {
      pending.shift()!();
      await settle();
    }
    expect(peak).toBe(3);
    const thumbs = gallery.state.get().thumbs;
    expect(thumbs.size).toBe(48);
    expect(thumbs.has("s99.png")).toBe(true);
    expect(w.named("get_screenshot_thumbnail").filter((a) => a.name === "s5.png" && a.maxSize === 256)).toHaveLength(1);
    expect(gallery.state.get().preview).toEqual({ name: "s0.png", uri: "data:image/jpeg;base64,big", loading: false });
  });

  it("drops a preview that arrives after another shot was chosen, and deletes after confirming", async () => {
    const big = deferred<string>();
    const w = world({
      list_screenshots: [
        { name: "a.png", path: "/a", modified_at: 2, size_bytes: 1 },
        { name: "b.png", path: "/b", modified_at: 1, size_bytes: 1 },
      ],
      get_screenshot_thumbnail: (a: Record<string, unknown>) => (a.name === "a.png" && a.maxSize === 1280 ? big.promise : "data:x"),
      delete_screenshot: null,
    });
    const gallery = new Screenshots(w.host);
    gallery.open("p1");
    await settle();
    gallery.select("b.png");
    big.resolve("data:late");
    await settle();
    expect(gallery.state.get().preview).toEqual({ name: "b.png", uri: "data:x", loading: false });
    await gallery.remove("b.png");
    expect(w.named("delete_screenshot")).toEqual([{ profileId: "p1", name: "b.png" }]);
    expect(gallery.state.get()).toMatchObject({ selected: null, preview: null, list: [{ name: "a.png" }] });
  });
});

describe("backups", () => {
  // A store whose job cards send their stop as the launcher's do, and whose native calls hang
  // until the test answers them.
  function backups(handlers: Record<string, Handler | unknown>) {
    const w = world({ list_profile_backups: [], cancel_download: null, ...handlers });
    const shown: unknown[] = [];
    w.host.jobs = new Jobs((jobId) => void w.deps.call("cancel_download", { jobId }));
    w.host.showInstance = (entry) => void shown.push(entry);
    return { ...w, store: new Backups(w.host), shown };
  }

  it("a creation has a card with its own job's figures, the dialog closes while it runs, and a stop ends it as stopped", async () => {
    const running = deferred<unknown>();
    const w = backups({ create_profile_backup: () => running.promise });
    w.store.open("p1");
    const created = w.store.create("p1");
    await settle();
    const jobId = w.named("create_profile_backup")[0].jobId as string;
    expect(w.host.jobs.list.get()).toMatchObject([{ id: jobId, label: "Fabric 1.20", kind: "backup", stoppable: true, waitsFor: jobId }]);
    w.emit("profile-backup-progress", { bytes_written: 250, total_bytes: 1000, current_file: "a", profile_id: "p1", job_id: jobId });
    // Another backup's figures are not this one's.
    w.emit("profile-backup-progress", { bytes_written: 900, total_bytes: 1000, current_file: "a", profile_id: "p1", job_id: "other" });
    expect(w.host.jobs.list.get()[0].percent).toBe(25);
    expect(w.store.state.get().creatingPercent).toBe(25);

    w.store.close();
    expect(w.store.state.get()).toMatchObject({ profileId: null, creatingFor: "p1" });
    w.host.jobs.stop(jobId);
    w.host.jobs.stop(jobId);
    expect(w.named("cancel_download")).toEqual([{ jobId }]);
    expect(w.host.jobs.list.get()[0].status).toBe("stopping");
    running.reject("Бэкап отменён");
    await created;
    expect(w.notes).toEqual([{ kind: "info", key: "modpacks.backups.cancelled", values: undefined }]);
    expect(w.host.jobs.list.get()).toEqual([]);
    expect(w.store.state.get()).toMatchObject({ creatingFor: null, creatingJob: null, creatingPercent: null });
    // Figures after the end reach no card.
    w.emit("profile-backup-progress", { bytes_written: 1, total_bytes: 2, current_file: "a", profile_id: "p1", job_id: jobId });
    expect(w.host.jobs.list.get()).toEqual([]);
  });

  it("a failure that was not a stop is a failure", async () => {
    const w = backups({ create_profile_backup: () => Promise.reject("Недостаточно места") });
    await w.store.create("p1");
    expect(w.notes).toEqual([{ kind: "error", key: "modpacks.backups.createFailed", values: { msg: "Недостаточно места" } }]);
  });

  it("a restore is a job of its own: its card follows its figures, and a stop shows no instance", async () => {
    const running = deferred<unknown>();
    const w = backups({ restore_profile_backup_as_new: () => running.promise });
    w.store.open("p1");
    const restored = w.store.restore("b1");
    await settle();
    const [args] = w.named("restore_profile_backup_as_new");
    expect(args).toMatchObject({ profileId: "p1", backupId: "b1" });
    const jobId = args.jobId as string;
    expect(w.host.jobs.list.get()).toMatchObject([{ id: jobId, kind: "restore", stoppable: true }]);
    w.emit("profile-restore-progress", { profile_id: "p1", backup_id: "b1", bytes_done: 3, bytes_total: 4, files_done: 1, files_total: 2, job_id: jobId });
    expect(w.host.jobs.list.get()[0].percent).toBe(75);
    w.host.jobs.stop(jobId);
    running.reject("Восстановление бэкапа отменено");
    expect(await restored).toBe(false);
    expect(w.notes).toEqual([{ kind: "info", key: "modpacks.backups.restoreCancelled", values: undefined }]);
    expect(w.shown).toEqual([]);
    expect(w.host.jobs.list.get()).toEqual([]);
  });

  it("a restore that ends after the dialog closed shows the new instance and closes nothing", async () => {
    const running = deferred<unknown>();
    const w = backups({ restore_profile_backup_as_new: () => running.promise });
    w.store.open("p1");
    const restored = w.store.restore("b1");
    await settle();
    w.store.close();
    running.resolve({ ...ENTRY, id: "p2", name: "Fabric 1.20 (бэкап)" });
    expect(await restored).toBe(false);
    expect(w.shown).toMatchObject([{ id: "p2" }]);
    expect(w.notes[0]).toMatchObject({ kind: "success", key: "modpacks.backups.restored" });
  });
});

describe("texts", () => {
  // The dialogs' texts live in a file of their own spread into the instances section; a section
  // of the same name written there later would hide them.
  it("every text of the dialogs resolves under modpacks in every language", () => {
    const leaves = (node: object, prefix: string): [string, string][] =>
      Object.entries(node).flatMap(([k, v]) => (typeof v === "string" ? [[`${prefix}${k}`, v] as [string, string]] : leaves(v as object, `${prefix}${k}.`)));
    const texts = { ru: ruTexts, en: enTexts, de: deTexts, es: esTexts };
    for (const [lang, module] of Object.entries(texts)) {
      const pairs = leaves(module, "modpacks.");
      expect(pairs.length).toBeGreaterThan(100);
      expect(pairs.filter(([key, text]) => translate(lang, key) !== text).map(([key]) => key), lang).toEqual([]);
    }
  });
});
