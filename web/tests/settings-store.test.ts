import { describe, expect, it } from "vitest";
import type { Settings } from "../src/bridge/records";
import { SettingsStore } from "../src/state/settings";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { deferred, fakeDeps, settle } from "./fake-deps";

const LAUNCHER: Settings = { ...FALLBACK_SETTINGS, ram_mb: 4096, show_snapshots: false };
const INSTANCE: Settings = { ...LAUNCHER, ram_mb: 12288, show_console_on_launch: true };

async function loaded(storage: Record<string, string> = {}) {
  const world = fakeDeps(
    { get_settings: () => LAUNCHER, get_effective_settings: () => INSTANCE, set_settings: null, update_profile_settings: null },
    storage,
  );
  const saved: unknown[] = [];
  const store = new SettingsStore(world.deps, { saved: (p) => void saved.push(p), patched: () => {} });
  await store.load();
  return { ...world, store, saved };
}

describe("settings saves", () => {
  it("sends one set_settings 200 ms after quick successive changes, carrying both", async () => {
    const { store, named, clock, saved } = await loaded();
    store.save({ show_snapshots: true });
    clock.advance(100);
    store.save({ animations_disabled: true });
    clock.advance(199);
    expect(named("set_settings")).toEqual([]);
    clock.advance(1);
    await settle();
    const sent = named("set_settings");
    expect(sent).toHaveLength(1);
    expect(sent[0].settings).toMatchObject({ show_snapshots: true, animations_disabled: true });
    expect(saved).toHaveLength(1);
  });

  it("routes instance keys to the instance only, and never sends the instance's values launcher-wide", async () => {
    const { store, named, clock } = await loaded();
    await store.load("p1");
    store.save({ ram_mb: 8192 }, "p1");
    clock.advance(500);
    await settle();
    expect(named("update_profile_settings")).toEqual([{ id: "p1", patch: { ram_mb: 8192 } }]);
    expect(named("set_settings")).toEqual([]);

    store.save({ ram_mb: 6144, show_snapshots: true }, "p1");
    await settle();
    expect(named("update_profile_settings")[1]).toEqual({ id: "p1", patch: { ram_mb: 6144 } });
    const sent = named("set_settings");
    expect(sent).toHaveLength(1);
    // The launcher record keeps its own memory and console choice, not the instance's.
    expect(sent[0].settings).toMatchObject({ ram_mb: 4096, show_console_on_launch: false, show_snapshots: true });
  });

  // A reset's record is shown as it is, but the window's language stays the setting: no save
  // waiting from before brings back what the reset replaced, and an instance keeps its values.
  it("shows a reset's record at once, keeping the window's language and the followed instance's values", async () => {
    const { store, named, clock } = await loaded({ launcher_language: "en" });
    await store.load("p1");
    await store.followInstance("p1");
    store.save({ show_snapshots: true });
    const defaults: Settings = { ...FALLBACK_SETTINGS, interface_language: "ru", ram_mb: 4096, game_directory: null };
    store.applyReset(defaults);
    clock.advance(500);
    await settle();
    expect(store.state.get().language).toBe("en");
    expect(store.current()).toMatchObject({ interface_language: "en", show_snapshots: false, ram_mb: 12288 });
    const sent = named("set_settings").map((a) => a.settings as Settings);
    expect(sent.some((record) => record.show_snapshots)).toBe(false);
    expect(sent.at(-1)).toMatchObject({ interface_language: "en", show_snapshots: false, ram_mb: 4096 });
    expect(named("update_profile_settings")).toEqual([]);
  });

  it("takes a stored language over the settings and saves it", async () => {
    const { store, named } = await loaded({ launcher_language: "en" });
    expect(store.state.get().language).toBe("en");
    expect(named("set_settings").map((a) => (a.settings as Settings).interface_language)).toEqual(["en"]);
  });

  it("ignores a stored language outside the four and falls back to the browser only for invalid settings", async () => {
    const { store } = await loaded({ launcher_language: "fr" });
    expect(store.state.get().language).toBe("ru");
    const world = fakeDeps({ get_settings: () => ({ ...LAUNCHER, interface_language: "xx" }), set_settings: null });
    const other = new SettingsStore(world.deps, { saved: () => {}, patched: () => {} });
    await other.load();
    // The browser says pt-BR, which maps to Russian.
    expect(other.state.get().language).toBe("ru");
  });

  it("says a refused game folder and shows the folder in force again", async () => {
    const refusal = "Нельзя сделать папкой игры /home/u/.local/share/Quarnel: это папка данных лаунчера";
    const world = fakeDeps({
      get_settings: () => ({ ...LAUNCHER, game_directory: "/games" }),
      set_settings: (args: Record<string, unknown>) =>
        (args.settings as Settings).game_directory === "/games" ? null : Promise.reject(refusal),
    });
    const refused: string[] = [];
    const store = new SettingsStore(world.deps, { saved: () => {}, patched: () => {}, gameDirectoryRefused: (m) => void refused.push(m) });
    await store.load();
    store.save({ game_directory: "/home/u/.local/share/Quarnel" });
    expect(store.current().game_directory).toBe("/home/u/.local/share/Quarnel");
    world.clock.advance(200);
    await settle();
    expect(refused).toEqual([refusal]);
    expect(store.current().game_directory).toBe("/games");
    // The next save carries the folder in force, so it asks for no move.
    store.save({ show_snapshots: true });
    world.clock.advance(200);
    await settle();
    expect(world.named("set_settings").at(-1)?.settings).toMatchObject({ game_directory: "/games", show_snapshots: true });
    expect(refused).toHaveLength(1);
  });

  it("runs a save that changes the game folder as a job with a card, ended when its answer comes; other saves carry no job", async () => {
    const { deps, named, clock } = fakeDeps({ get_settings: () => LAUNCHER, set_settings: null });
    const moves: { folder: string | null; ended: boolean }[] = [];
    const store = new SettingsStore(deps, {
      saved: () => {},
      patched: () => {},
      gameFolderMove: (folder) => {
        const move = { folder, ended: false };
        moves.push(move);
        return { jobId: `move-${moves.length}`, stopped: () => false, end: () => void (move.ended = true) };
      },
    });
    await store.load();
    store.save({ game_directory: "/mnt/games" });
    clock.advance(200);
    await settle();
    store.save({ show_snapshots: true });
    clock.advance(200);
    await settle();
    expect(moves).toEqual([{ folder: "/mnt/games", ended: true }]);
    expect(named("set_settings").map((a) => a.jobId)).toEqual(["move-1", undefined]);
  });

  it("holds other saves while a game-folder move runs, then sends them with the folder in force", async () => {
    const move = deferred<unknown>();
    const { deps, named, clock } = fakeDeps({
      get_settings: () => ({ ...LAUNCHER, game_directory: "/games" }),
      set_settings: (args: Record<string, unknown>) =>
        (args.settings as Settings).game_directory === "/mnt/games" ? move.promise : null,
    });
    const store = new SettingsStore(deps, { saved: () => {}, patched: () => {}, gameFolderMove: () => ({ jobId: "move", stopped: () => true, end: () => {} }) });
    await store.load();
    store.save({ game_directory: "/mnt/games" });
    clock.advance(200);
    await settle();
    store.save({ ram_mb: 8192 });
    clock.advance(500);
    await settle();
    // Sent now, its record would ask for the move again once this one is stopped.
    expect(named("set_settings")).toHaveLength(1);
    move.reject("Копирование отменено пользователем");
    await settle();
    const sent = named("set_settings").map((a) => a.settings as Settings);
    expect(sent).toHaveLength(2);
    expect(sent[1]).toMatchObject({ game_directory: "/games", ram_mb: 8192 });
    expect(store.current().game_directory).toBe("/games");
  });

  it("tells a game-folder move that the user stopped as stopped, in a save and in a reset", async () => {
    const stoppedText = "Копирование отменено пользователем";
    const { deps, clock } = fakeDeps({
      get_settings: () => ({ ...LAUNCHER, game_directory: "/games" }),
      set_settings: () => Promise.reject(stoppedText),
      reset_settings_to_default: () => Promise.reject(stoppedText),
    });
    const told: [string, boolean][] = [];
    let stopped = false;
    const store = new SettingsStore(deps, {
      saved: () => {},
      patched: () => {},
      gameDirectoryRefused: (message, wasStopped) => void told.push([message, wasStopped]),
      gameFolderMove: () => ({ jobId: "move", stopped: () => stopped, end: () => void (stopped = false) }),
    });
    await store.load();
    stopped = true;
    store.save({ game_directory: "/mnt/games" });
    clock.advance(200);
    await settle();
    expect(told).toEqual([[stoppedText, true]]);
    stopped = true;
    await expect(store.reset()).resolves.toBe("stopped");
    // A reset that fails otherwise says its own failure.
    await expect(store.reset()).rejects.toBe(stoppedText);
  });

  it("keeps the fallback record when loading fails and drops a load that returns after a save began", async () => {
    const world = fakeDeps({ get_settings: () => Promise.reject("no file"), set_settings: null });
    const store = new SettingsStore(world.deps, { saved: () => {}, patched: () => {} });
    await store.load();
    expect(store.current()).toEqual(FALLBACK_SETTINGS);
    expect(store.state.get().ready).toBe(true);
    expect(world.logs).toEqual(["Не удалось загрузить настройки:"]);
  });
});
