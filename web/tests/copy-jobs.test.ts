import { describe, expect, it } from "vitest";
import { Launcher } from "../src/state/launcher";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { fakeDeps, settle } from "./fake-deps";

async function started() {
  const world = fakeDeps({ get_settings: FALLBACK_SETTINGS, set_settings: null, list_launcher_accounts: [], get_profile: { nickname: "Alex" }, get_profiles: [] });
  const launcher = new Launcher(world.deps);
  await launcher.start();
  await settle();
  return { world, launcher };
}

describe("long copies", () => {
  it("puts a copy's figures on its own card only, and a move's card ends with its answer", async () => {
    const { world, launcher } = await started();
    const move = launcher.startGameFolderMove("/mnt/games");
    expect(launcher.jobs.list.get()).toMatchObject([{ id: move.jobId, label: "/mnt/games", kind: "move", stoppable: true, waitsFor: move.jobId, percent: null }]);
    world.emit("copy-progress", { job: "game-folder-move", subject: "/mnt/games", bytes_done: 0, bytes_total: 0, files_done: 1, files_total: 4, job_id: move.jobId });
    world.emit("copy-progress", { job: "duplicate", subject: "p1", bytes_done: 9, bytes_total: 10, files_done: 1, files_total: 1, job_id: "other" });
    // Without bytes to copy the bar follows the files.
    expect(launcher.jobs.list.get()).toMatchObject([{ percent: 25 }]);
    expect(launcher.jobs.list.get()).toHaveLength(1);
    move.end();
    expect(launcher.jobs.list.get()).toEqual([]);
    launcher.dispose();
  });

  it("says what a move left in the old folder, with the entries beneath", async () => {
    const { world, launcher } = await started();
    world.emit("game-folder-left-behind", { old_root: "/old/game", entries: ["versions/1.20.1/1.20.1.json", "launcher_profiles.json"], count: 3 });
    const toast = launcher.notifications.state.get().toasts.find((t) => t.kind === "warning");
    expect(toast?.message).toBe("Данные игры перенесены, но в старой папке /old/game остались файлы (3): в новой папке уже были файлы с такими же именами.");
    expect(toast?.detail).toBe("versions/1.20.1/1.20.1.json\nlauncher_profiles.json\n…");
    launcher.dispose();
  });
});
