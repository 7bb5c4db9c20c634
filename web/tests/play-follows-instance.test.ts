// The play bar shows the selected instance's version and loader, whichever way it was selected,
// and "Play" once that version is installed.
import { describe, expect, it } from "vitest";
import type { InstanceProfileSummary } from "../src/bridge/records";
import { InstancesScreen } from "../src/state/instances-screen/screen";
import { Launcher } from "../src/state/launcher";
import { isInstalled } from "../src/state/play/catalogue";
import { selectedEntry } from "../src/state/play/context";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { fakeDeps, settle } from "./fake-deps";

const summary = (id: string, game_version: string, loader: string, loader_version: string | null): InstanceProfileSummary =>
  ({ id, name: id, game_version, loader, loader_version, created_at: 1, mods_count: 0, resourcepacks_count: 0, shaderpacks_count: 0, total_size_bytes: 0, directory: `/i/${id}` }) as InstanceProfileSummary;
const FABRIC = summary("fab", "1.20.1", "fabric", "0.16.0");
const VANILLA = summary("van", "1.19.4", "vanilla", null);
const versions = ["1.21.1", "1.20.1", "1.19.4"].map((id) => ({ id, version_type: "release", url: `http://v/${id}.json`, release_time: "" }));

async function started(selected: InstanceProfileSummary | null = null) {
  // The instances screen installs versions the play bar's list has not seen.
  const installed: string[] = ["1.21.1"];
  const world = fakeDeps({
    get_settings: FALLBACK_SETTINGS,
    set_settings: null,
    list_launcher_accounts: [],
    get_profile: { nickname: "Alex" },
    get_selected_profile: selected,
    set_selected_profile: null,
    set_profile: null,
    get_profiles: [FABRIC, VANILLA],
    list_installed_versions: () => [...installed],
    fetch_versions_for_loader: versions,
    list_installed_fabric_game_versions: ["1.20.1"],
    get_installed_fabric_profile_id: ({ gameVersion }: Record<string, unknown>) => (gameVersion === "1.20.1" ? "fabric-loader-0.16.0-1.20.1" : null),
    launch_game: 1,
    get_effective_settings: FALLBACK_SETTINGS,
  });
  const launcher = new Launcher(world.deps);
  await launcher.start();
  await settle();
  const bar = () => {
    const play = launcher.play.get();
    return { loader: play.loader, version: play.selectedId, installed: isInstalled(play, selectedEntry(play)) };
  };
  return { world, launcher, installed, bar };
}

async function screenOf(launcher: Launcher) {
  const screen = new InstancesScreen(launcher, async () => null);
  await screen.mount();
  return screen;
}

describe("the play bar follows the selected instance", () => {
  const ways: [string, (l: Launcher) => unknown][] = [
    ["a click on the instances screen", async (l) => (await screenOf(l)).open("fab")],
    ["the instances screen's select button", async (l) => {
      const screen = await screenOf(l);
      await screen.toggleSelect(screen.entry("fab")!);
    }],
    ["a new or imported instance", async (l) => (await screenOf(l)).adopt(FABRIC)],
    ["the play screen's recent list", (l) => l.selectInstance(FABRIC)],
    ["a quick launch from a pin", (l) => l.game.quickLaunch(FABRIC)],
  ];
  it.each(ways)("%s", async (_name, select) => {
    const { launcher, bar } = await started();
    expect(bar()).toEqual({ loader: "vanilla", version: "1.21.1", installed: true });
    await select(launcher);
    await settle();
    await settle();
    expect(bar()).toEqual({ loader: "fabric", version: "1.20.1", installed: true });
    launcher.dispose();
  });

  it("a start with a stored selection", async () => {
    const { launcher, bar } = await started(FABRIC);
    expect(bar()).toEqual({ loader: "fabric", version: "1.20.1", installed: true });
    launcher.dispose();
  });

  it("reads the installed versions again for an instance whose version was installed after the list", async () => {
    const { launcher, installed, bar } = await started();
    installed.push("1.19.4");
    (await screenOf(launcher)).adopt(VANILLA);
    await settle();
    expect(bar()).toEqual({ loader: "vanilla", version: "1.19.4", installed: true });
    launcher.dispose();
  });
});

describe("a version that is not the selected instance's", () => {
  it("asks before it plays in the instance's folder, and the instance's own plays at once", async () => {
    const { world, launcher } = await started(VANILLA);
    await settle();
    const launches = () => world.named("launch_game").map((a) => a.versionId);
    expect(launcher.play.get().selectedId).toBe("1.19.4");
    launcher.play.update({ installedIds: ["1.21.1", "1.19.4"] });
    const press = () => launcher.game.primaryAction(() => {});

    launcher.catalogue.select("1.21.1");
    await settle();
    press();
    expect(launcher.play.get().otherVersionAsk).toEqual({ instanceId: "van", name: "van", instanceVersion: "1.19.4", version: "1.21.1" });
    launcher.game.answerOtherVersion(false);
    await settle();
    expect([launches(), launcher.play.get().otherVersionAsk]).toEqual([[], null]);

    press();
    launcher.game.answerOtherVersion(true);
    await settle();
    expect(launches()).toEqual(["1.21.1"]);

    // The instance's own version is played without a question.
    launcher.play.update({ status: "stopped" });
    launcher.catalogue.followInstance();
    await settle();
    press();
    await settle();
    expect([launcher.play.get().otherVersionAsk, launches()]).toEqual([null, ["1.21.1", "1.19.4"]]);
    launcher.dispose();
  });

  it("a loader the instance does not run on is another version too", async () => {
    const { launcher } = await started(VANILLA);
    launcher.play.update({ loader: "fabric", loaderSet: ["1.19.4"] });
    launcher.game.primaryAction(() => {});
    expect(launcher.play.get().otherVersionAsk).toMatchObject({ instanceVersion: "1.19.4", version: "1.19.4 Fabric" });
    launcher.dispose();
  });
});

describe("an offline name the game refuses", () => {
  // A name stored before the rule ("Player 2") is not played: the launch offers a rename instead.
  it.each([
    ["Player 2", { kind: "chars", chars: [" "] }, []],
    ["Al", { kind: "length" }, []],
    ["Player2", null, ["1.21.1"]],
  ])("%s", async (name, problem, launched) => {
    const { world, launcher } = await started();
    world.handlers.list_launcher_accounts = [{ id: "la_1", label: name, kind: "offline", is_active: true }];
    await launcher.accounts.reload();
    launcher.catalogue.select("1.21.1");
    launcher.game.primaryAction(() => {});
    await settle();
    expect(world.named("launch_game").map((a) => a.versionId)).toEqual(launched);
    expect(launcher.play.get().renameAsk).toEqual(problem ? { name, problem } : null);
    launcher.dispose();
  });
});
