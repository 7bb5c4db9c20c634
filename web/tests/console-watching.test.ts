// Who watches the console while a game runs: lines nobody looks at are held until someone does
// (the play screen's console, the detached window or the instance detail's expanded panel).
import { describe, expect, it } from "vitest";
import { CONSOLE_EXPANDED_KEY } from "../src/state/instances-screen/content";
import { launcherDialogHost } from "../src/state/instance-dialogs/launcher-host";
import { Launcher } from "../src/state/launcher";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { fakeDeps } from "./fake-deps";

const VERSION = { id: "1.0", version_type: "release", url: "http://v/1.0.json", release_time: "" };
const INSTANCE = { id: "p1", name: "Test", game_version: "1.0", loader: "vanilla", loader_version: null };

async function running(settings: Record<string, unknown> = {}) {
  const world = fakeDeps({
    get_settings: { ...FALLBACK_SETTINGS, ...settings },
    set_settings: null,
    list_launcher_accounts: [],
    get_profile: { nickname: "Alex" },
    get_selected_profile: INSTANCE,
    get_profiles: [],
    list_installed_versions: ["1.0"],
    fetch_versions_for_loader: [VERSION],
    launch_game: { launch_id: 1 },
    set_profile: null,
  });
  const launcher = new Launcher(world.deps);
  await launcher.start();
  await launcher.game.launch();
  expect(launcher.play.get().status).toBe("running");
  let n = 0;
  const lines = (count: number) => {
    for (let i = 0; i < count; i++) world.emit("game-console-line", { line: `Fake game line ${n++}`, source: "stderr" });
    world.clock.advance(150);
  };
  const shown = () => launcher.console.shownLines().map((l) => l.line);
  return { ...world, launcher, lines, shown };
}

describe("console watching", () => {
  it("holds a running game's lines while nobody watches, whatever the detail's stored expansion", async () => {
    const { launcher, lines, shown } = await running();
    expect(launcher.manageConsole.state.get().expanded).toBe(true);
    lines(3);
    expect(shown()).toEqual([]);
  });

  it.each([
    ["the play screen's console, when the setting shows it", { show_console_on_launch: true }, () => {}],
    ["the detached window", {}, (l: Launcher) => l.console.setDetached(true)],
    ["the instance detail's expanded panel", {}, (l: Launcher) => l.onManageConsoleExpandedChange(true)],
  ])("%s counts as watching: lines come in live", async (_name, settings, watch) => {
    const { launcher, lines, shown } = await running(settings);
    watch(launcher);
    lines(2);
    expect(shown()).toEqual(["Fake game line 0", "Fake game line 1"]);
  });

  it("expanding the detail's panel brings the last 500 held lines at once; collapsing it holds again", async () => {
    const { launcher, lines, shown } = await running();
    lines(520);
    launcher.onManageConsoleExpandedChange(true);
    expect(shown()).toHaveLength(500);
    expect(shown()[0]).toBe("Fake game line 20");
    launcher.onManageConsoleExpandedChange(false);
    lines(1);
    expect(shown()).toHaveLength(500);
    launcher.onManageConsoleExpandedChange(true);
    expect(shown().at(-1)).toBe("Fake game line 520");
  });

  it("a version change from the settings dialog opens the detail's panel on the live output", async () => {
    const { launcher, store } = await running();
    launcher.manageConsole.setExpanded(false);
    launcher.manageConsole.setSource("1000-abcdefg");
    const visibleBefore = launcher.console.state.get().visible;
    launcherDialogHost(launcher).prepareInstallConsole("p1");
    expect(launcher.manageConsole.state.get()).toEqual({ expanded: true, source: "live" });
    expect(store.get(CONSOLE_EXPANDED_KEY)).toBe("1");
    expect(launcher.console.state.get().visible).toBe(visibleBefore);
  });
});
