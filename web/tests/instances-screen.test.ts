import { describe, expect, it } from "vitest";
import { dropIndex, hasTabExtension, readSplit } from "../src/state/instances-screen/content";
import { createGroup, editGroup, moveToGroup, newGroupId, readGroups, type InstanceGroup } from "../src/state/instances-screen/groups";
import { autoName, isCancelMessage, mrpackLabel, pickLoaderVersion } from "../src/state/instances-screen/names";
import { InstancesScreen } from "../src/state/instances-screen/screen";
import { InstanceDetail } from "../src/state/instances-screen/detail";
import { Launcher } from "../src/state/launcher";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { IDLE_TIMEOUT_MS } from "../src/widgets/idle-task";
import { deferred, fakeDeps, settle, type Handler } from "./fake-deps";

const group = (id: string, ids: string[], color: InstanceGroup["color"] = "purple"): InstanceGroup => ({ id, name: id, color, profileIds: ids, collapsed: false });

describe("stored groups", () => {
  it.each([
    ["not JSON", "{", []],
    ["not an array", '{"id":"g"}', []],
    ["unknown colour and missing ids dropped", '[{"id":"a","name":"A","color":"blue","profileIds":[]},{"id":"b","name":"B","color":"red"}]', []],
    [
      "an id in two groups stays in the first; duplicates and non-texts go",
      '[{"id":"a","name":"A","color":"red","profileIds":["x","x",3]},{"id":"b","name":"B","color":"green","profileIds":["x","y"],"collapsed":1}]',
      [
        { id: "a", name: "A", color: "red", profileIds: ["x"], collapsed: false },
        { id: "b", name: "B", color: "green", profileIds: ["y"], collapsed: true },
      ],
    ],
  ])("%s", (_name, text, expected) => {
    expect(readGroups(text)).toEqual(expected);
  });

  it("moves, creates and edits keep every id in one group and drop emptied groups", () => {
    const groups = [group("a", ["1", "2"]), group("b", ["3"])];
    expect(moveToGroup(groups, ["3", "1"], "a").map((g) => [g.id, g.profileIds])).toEqual([["a", ["2", "3", "1"]]]);
    expect(moveToGroup(groups, ["3"], "ungrouped").map((g) => g.id)).toEqual(["a"]);
    // An empty new group stays; one with instances takes them from the others.
    expect(createGroup(groups, { name: " New ", color: "red", profileIds: [] }, "c").map((g) => [g.id, g.name, g.profileIds])).toEqual([
      ["a", "a", ["1", "2"]],
      ["b", "b", ["3"]],
      ["c", "New", []],
    ]);
    expect(createGroup(groups, { name: "N", color: "red", profileIds: ["3"] }, "c").map((g) => g.id)).toEqual(["a", "c"]);
    expect(editGroup(groups, "a", { name: "A2", color: "yellow", profileIds: ["1", "3"] }).map((g) => [g.id, g.name, g.profileIds])).toEqual([["a", "A2", ["1", "3"]]]);
  });

  it("makes ids of the stated form", () => {
    let n = 0;
    expect(newGroupId(1700000000123, () => [0.5, 0.99, 0][n++ % 3])).toBe("grp_1700000000123_iz0iz0i");
  });
});

describe("names and choices", () => {
  it.each([
    ["fabric", "1.20.1", "Fabric 1.20"],
    ["neoforge", "1.21", "NeoForge 1.21"],
    ["vanilla", "24w14a", "Vanilla 24w14a"],
    ["forge", "1.7.10-pre4", "Forge 1.7"],
    ["quilt", "a".repeat(60), `Quilt ${"a".repeat(44)}`],
  ])("%s %s is named %s", (loader, version, name) => {
    expect(autoName(loader, version)).toBe(name);
  });

  it("keeps the loader choice when offered, else takes the first stable, else the first", () => {
    const list = [{ version: "2", channel: "beta" as const }, { version: "1", channel: "stable" as const }];
    expect(pickLoaderVersion(list, "2")).toBe("2");
    expect(pickLoaderVersion(list, "9")).toBe("1");
    expect(pickLoaderVersion([{ version: "3" }], "")).toBe("3");
    expect(pickLoaderVersion([], "3")).toBe("");
  });

  it("labels .mrpack jobs and recognises a cancelled import", () => {
    expect(mrpackLabel("/home/u/Pack.MRPACK")).toBe("Pack");
    expect(mrpackLabel("C:\\x\\.mrpack")).toBe("Modpack");
    expect(isCancelMessage("Загрузка отменена пользователем", "отменена")).toBe(true);
    expect(isCancelMessage("Download Canceled", "отменена")).toBe(true);
    expect(isCancelMessage("disk full", "отменена")).toBe(false);
  });
});

describe("content list rules", () => {
  it.each([
    ["mods", "/a/B.JAR", true],
    ["mods", "/a/folder", false],
    ["mods", "/a/.jar", false],
    ["resourcepacks", "/a/p.MCPACK", true],
    ["shaderpacks", "/a/s.rar", false],
  ] as const)("%s accepts %s: %s", (tab, path, accepted) => {
    expect(hasTabExtension(tab, path)).toBe(accepted);
  });

  it("finds the drop index from the pointer and reads the stored split", () => {
    const rows = [
      { top: 0, bottom: 40 },
      { top: 50, bottom: 90 },
    ];
    expect([dropIndex(rows, -5), dropIndex(rows, 10), dropIndex(rows, 30), dropIndex(rows, 45), dropIndex(rows, 80), dropIndex(rows, 200)]).toEqual([0, 0, 1, null, 1, 1]);
    expect([readSplit("0.1"), readSplit("abc"), readSplit(null), readSplit("0.5"), readSplit("0.9")]).toEqual([0.68, 0.68, 0.68, 0.5, 0.9]);
  });
});

describe("background refresh", () => {
  const entry = { id: "p1", name: "Test", game_version: "1.20.1", loader: "fabric", loader_version: "0.16.0", created_at: 1, mods_count: 0, resourcepacks_count: 0, shaderpacks_count: 0, total_size_bytes: 0, directory: "/i/p1" };
  const other = { ...entry, id: "p2", name: "Other", directory: "/i/p2" };

  async function mounted(answers: Record<string, Handler | unknown> = {}) {
    const world = fakeDeps({ get_settings: FALLBACK_SETTINGS, set_settings: null, list_launcher_accounts: [], get_profile: { nickname: "Alex" }, get_selected_profile: entry, get_profiles: [entry, other], ...answers });
    const launcher = new Launcher(world.deps);
    await launcher.start();
    await settle();
    const before = world.named("get_profiles").length;
    expect(launcher.instances.state.get().list.map((e) => e.id)).toEqual(["p1", "p2"]);
    const screen = new InstancesScreen(launcher, async () => null);
    await screen.mount();
    // The list shows at once from the shell's; the refresh waits for the page to be idle.
    expect(screen.state.get()).toMatchObject({ known: true, loading: false });
    const refreshes = () => world.named("get_profiles").length - before;
    return { world, launcher, screen, refreshes };
  }

  it("refreshes the shell's list as soon as the page is idle, once", async () => {
    const { world, launcher, refreshes } = await mounted();
    await settle();
    expect(refreshes()).toBe(0);
    world.idle();
    await settle();
    expect(refreshes()).toBe(1);
    world.clock.advance(IDLE_TIMEOUT_MS);
    await settle();
    expect(refreshes()).toBe(1);
    launcher.dispose();
  });

  it.each([
    ["on a page that is never idle, at the time-out", false],
    ["never once the screen went away", true],
  ])("refreshes %s", async (_name, leaves) => {
    const { world, launcher, screen, refreshes } = await mounted();
    world.clock.advance(IDLE_TIMEOUT_MS - 1);
    await settle();
    expect(refreshes()).toBe(0);
    if (leaves) screen.dispose();
    world.clock.advance(1);
    world.idle();
    await settle();
    expect(refreshes()).toBe(leaves ? 0 : 1);
    launcher.dispose();
  });

  it("keeps an instance shown while it refreshed: the native selection read before it is only a hint", async () => {
    const selection = deferred<typeof entry>();
    let held = false;
    const { world, launcher, screen } = await mounted({
      get_selected_profile: () => (held ? selection.promise : entry),
    });
    held = true;
    world.idle();
    await settle();
    // A restored backup or a dialog shows another instance while the refresh waits for its answer.
    screen.show("manage", "p2");
    selection.resolve(entry);
    await settle();
    expect(screen.state.get()).toMatchObject({ selectedId: "p2", view: "manage" });
    expect(screen.selected()?.name).toBe("Other");
    launcher.dispose();
  });

  // A copy is a job with a card: its figures show there, and its stop ends it as a cancel (an
  // information, not a failure), with the list read again; the card goes at the end either way.
  it.each([
    ["finishes", false],
    ["is cancelled from its card", true],
  ])("a duplicate that %s", async (_name, cancels) => {
    const answer = deferred<unknown>();
    const copy = { ...entry, id: "p3", name: "Test (копия)", directory: "/i/p3" };
    const { world, launcher, screen } = await mounted({ duplicate_profile: () => answer.promise, cancel_download: null });
    const done = screen.duplicate("p1");
    await settle();
    const jobId = world.named("duplicate_profile")[0].jobId as string;
    expect(jobId).toMatch(/^duplicate-/);
    expect(launcher.jobs.list.get()).toMatchObject([{ id: jobId, label: "Test", kind: "copy", stoppable: true, waitsFor: jobId }]);
    world.emit("copy-progress", { job: "duplicate", subject: "p1", bytes_done: 512 << 20, bytes_total: 2048 << 20, files_done: 3, files_total: 12, job_id: jobId });
    expect(launcher.jobs.list.get()[0]).toMatchObject({ percent: 25 });
    expect(launcher.jobs.list.get()[0].detail).toContain("3");
    expect(launcher.jobs.list.get()[0].detail).toContain("12");
    if (cancels) {
      launcher.jobs.stop(jobId);
      answer.reject("Копирование отменено пользователем");
    } else answer.resolve(copy);
    await done;
    await settle();
    expect(launcher.jobs.list.get()).toEqual([]);
    // The play screen's version list has no answer here: its failure is no part of the copy's.
    const shown = launcher.notifications.state
      .get()
      .toasts.filter((t) => t.message !== "Не удалось загрузить список версий.")
      .map((t) => [t.kind, t.message]);
    expect(shown).toEqual([cancels ? ["info", "Копирование сборки отменено: копии нет."] : ["success", "Создана копия: «Test (копия)»."]]);
    launcher.dispose();
  });
});

describe("content updates of the instance shown", () => {
  const entry = { id: "p1", name: "Test", game_version: "1.20.1", loader: "fabric", loader_version: "0.16.0", created_at: 1, mods_count: 0, resourcepacks_count: 0, shaderpacks_count: 0, total_size_bytes: 0, directory: "/i/p1" };

  // A service's answer that did not read ("missing field") is the reason beneath the page's words.
  it("a failed check leads with the page's words, the native reason beneath", async () => {
    const native = "Modrinth: ошибка разбора JSON: missing field `id`";
    const world = fakeDeps({ get_settings: FALLBACK_SETTINGS, set_settings: null, list_launcher_accounts: [], get_profile: { nickname: "Alex" }, get_selected_profile: entry, get_profiles: [entry], list_profile_items: [], check_profile_content_updates: () => Promise.reject(native) });
    const launcher = new Launcher(world.deps);
    await launcher.start();
    const screen = new InstancesScreen(launcher, async () => null);
    await screen.mount();
    screen.open("p1");
    await settle();
    await new InstanceDetail(screen).check();
    expect(launcher.notifications.state.get().toasts.map((t) => [t.kind, t.message, t.detail])).toContainEqual(["error", "Не удалось проверить обновления.", native]);
    launcher.dispose();
  });
});
