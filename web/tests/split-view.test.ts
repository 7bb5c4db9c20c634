import { describe, expect, it } from "vitest";
import type { MainTab, Tab } from "../src/state/navigation";
import { applyDrop, dividerRatio, dropZone, parseSplitLayout, SPLIT_LAYOUT_KEY, type DropZone, type SplitLayout } from "../src/state/split/layout";
import { SplitView } from "../src/state/split/view";
import { Store } from "../src/state/store";
import { Tabs } from "../src/state/tabs";
import { memoryStorage } from "./fake-deps";

const layout = (primary: MainTab, secondary: MainTab, focused: "primary" | "secondary" = "primary", direction: "horizontal" | "vertical" = "horizontal", ratio = 0.5): SplitLayout => ({
  direction,
  primary,
  secondary,
  focused,
  ratio,
});

describe("drop rules", () => {
  it.each<[string, MainTab, DropZone, MainTab, SplitLayout | null, SplitLayout | null, MainTab]>([
    ["settings to the left of play", "settings", "left", "play", null, layout("settings", "play"), "settings"],
    ["the active play to the right: its partner is mods", "play", "right", "play", null, layout("mods", "play", "secondary"), "play"],
    ["mods on the top edge", "mods", "top", "play", null, layout("mods", "play", "primary", "vertical"), "mods"],
    ["the centre without a split counts as right", "modpacks", "center", "settings", null, layout("settings", "modpacks", "secondary"), "modpacks"],
    ["the unfocused pane's tab to the centre closes the split", "mods", "center", "play", layout("play", "mods"), null, "mods"],
    ["a pane's tab to the other side swaps the panes and keeps the ratio", "play", "right", "play", layout("play", "mods", "primary", "horizontal", 0.3), layout("mods", "play", "secondary", "horizontal", 0.3), "play"],
    ["the secondary's tab to the bottom", "mods", "bottom", "play", layout("play", "mods", "primary", "horizontal", 0.6), layout("play", "mods", "secondary", "vertical", 0.6), "mods"],
    ["a third tab takes the focused pane's place beside the other", "settings", "left", "play", layout("play", "mods", "secondary"), layout("settings", "play", "primary"), "settings"],
  ])("%s", (_name, tab, zone, base, current, next, focus) => {
    expect(applyDrop(tab, zone, base, current)).toEqual({ layout: next, focus });
  });
});

describe("drop zones", () => {
  const area = { left: 100, top: 50, width: 1000, height: 500 };
  it.each<[number, number, DropZone]>([
    [100, 300, "left"],
    [379, 60, "left"],
    [1099, 300, "right"],
    [821, 540, "right"],
    [600, 51, "top"],
    [600, 530, "bottom"],
    [600, 300, "center"],
    [381, 191, "center"],
    [381, 189, "top"],
    // Outside the area the fractions are clamped.
    [-500, 300, "left"],
    [600, 9000, "bottom"],
  ])("(%s, %s) is %s", (x, y, zone) => {
    expect(dropZone(x, y, area)).toBe(zone);
  });

  it("takes an area without size as one pixel", () => {
    expect(dropZone(0, 0, { left: 0, top: 0, width: 0, height: 0 })).toBe("left");
  });
});

describe("stored layout", () => {
  it.each<[string, unknown, SplitLayout | null]>([
    ["a whole layout", { direction: "vertical", primary: "mods", secondary: "play", focused: "secondary", ratio: 0.4 }, layout("mods", "play", "secondary", "vertical", 0.4)],
    ["a ratio outside the range is clamped", { direction: "horizontal", primary: "mods", secondary: "play", ratio: 0.95 }, layout("mods", "play", "primary", "horizontal", 0.78)],
    ["a ratio that is no number is a half", { direction: "horizontal", primary: "mods", secondary: "play", ratio: "0.3" }, layout("mods", "play")],
    ["any focus but secondary is primary", { direction: "horizontal", primary: "mods", secondary: "play", focused: "left", ratio: 0.1 }, layout("mods", "play", "primary", "horizontal", 0.22)],
    ["the same tab twice", { direction: "horizontal", primary: "mods", secondary: "mods" }, null],
    ["a lower tab", { direction: "horizontal", primary: "friends", secondary: "mods" }, null],
    ["an unknown direction", { direction: "diagonal", primary: "play", secondary: "mods" }, null],
    ["not an object", [1, 2], null],
  ])("%s", (_name, stored, expected) => {
    expect(parseSplitLayout(JSON.stringify(stored))).toEqual(expected);
  });

  it("ignores text that is not JSON", () => {
    expect(parseSplitLayout("{")).toBeNull();
    expect(parseSplitLayout(null)).toBeNull();
  });

  it("the divider follows the pointer within 0.22..0.78", () => {
    expect(dividerRatio(0.5, 0.5, 0.6)).toBeCloseTo(0.6);
    expect(dividerRatio(0.5, 0.5, 0.01)).toBe(0.22);
    expect(dividerRatio(0.7, 0.2, 0.9)).toBe(0.78);
  });
});

function shellWith(stored: SplitLayout | null = null) {
  const map = new Map<string, string>();
  if (stored) map.set(SPLIT_LAYOUT_KEY, JSON.stringify(stored));
  const storage = memoryStorage(map);
  const shell = new Store<{ tab: Tab }>({ tab: "play" });
  const split = new SplitView(storage, true);
  // Each switch made, and whether the tab sound came with it.
  const sounds: { tab: Tab; sound: boolean }[] = [];
  let played = false;
  shell.subscribe(() => {
    sounds.push({ tab: shell.get().tab, sound: played });
    played = false;
  });
  const warnings: string[] = [];
  let soundsOn = true;
  const tabs = new Tabs(shell, split, { soundsOn: () => soundsOn, playTabSound: () => void (played = true), tooNarrow: () => void warnings.push("narrow") });
  const stored_ = () => (map.has(SPLIT_LAYOUT_KEY) ? JSON.parse(map.get(SPLIT_LAYOUT_KEY)!) : null);
  return { shell, split, tabs, sounds, warnings, stored: stored_, quiet: () => (soundsOn = false) };
}

describe("split view in the shell", () => {
  it("keeps the stored layout until the settings say split view is off, then removes the key", () => {
    const { split, stored } = shellWith(layout("settings", "mods"));
    expect(split.effective()).toBeNull();
    expect(stored()).toEqual(layout("settings", "mods"));
    split.setEnabled(false);
    expect(stored()).toBeNull();
    // Turned on again, the held layout shows and is stored again.
    split.setEnabled(true);
    expect(split.effective()).toEqual(layout("settings", "mods"));
    expect(stored()).toEqual(layout("settings", "mods"));
  });

  it("a narrow window hides the split and shows it again when wide; a drop there only warns", () => {
    const { split, tabs, warnings, shell } = shellWith();
    split.setEnabled(true);
    tabs.drop("mods", "right");
    expect(split.effective()).toEqual(layout("play", "mods", "secondary"));
    split.setWide(false);
    expect(split.effective()).toBeNull();
    tabs.drop("settings", "left");
    expect(warnings).toEqual(["narrow"]);
    split.setWide(true);
    expect(split.effective()).toEqual(layout("play", "mods", "secondary"));
    expect(shell.get().tab).toBe("mods");
  });

  it("navigation focuses a pane's tab and puts any other main tab into the focused pane", () => {
    const { split, tabs, shell, stored, sounds } = shellWith();
    split.setEnabled(true);
    tabs.drop("settings", "left");
    expect([shell.get().tab, split.effective()]).toEqual(["settings", layout("settings", "play")]);
    tabs.navigate("play");
    expect([shell.get().tab, split.effective()?.focused]).toEqual(["play", "secondary"]);
    tabs.navigate("modpacks");
    expect([shell.get().tab, split.effective()]).toEqual(["modpacks", layout("settings", "modpacks", "secondary")]);
    expect(stored()).toEqual(layout("settings", "modpacks", "secondary"));
    // A lower tab fills the area alone; the split stays for the way back.
    tabs.navigate("accounts");
    expect([shell.get().tab, tabs.panesShown(), tabs.visible("settings"), tabs.visible("accounts")]).toEqual(["accounts", false, false, true]);
    tabs.navigate("settings");
    expect([tabs.visible("settings"), tabs.visible("modpacks"), tabs.visible("play")]).toEqual([true, true, false]);
    expect(sounds.map((s) => `${s.tab}${s.sound ? "♪" : ""}`)).toEqual(["settings♪", "play♪", "modpacks♪", "accounts♪", "settings♪"]);
  });

  it("closing a pane leaves the other pane's tab; the tab sound only plays for another tab and with sounds on", () => {
    const { split, tabs, shell, sounds, quiet } = shellWith();
    split.setEnabled(true);
    tabs.drop("mods", "left");
    tabs.closePane("secondary");
    expect([split.effective(), shell.get().tab]).toEqual([null, "mods"]);
    tabs.switchTo("mods");
    quiet();
    tabs.switchTo("play");
    expect(sounds.map((s) => `${s.tab}${s.sound ? "♪" : ""}`)).toEqual(["mods♪", "play"]);
  });

  it("a split that appears shows its focused pane when the active tab is not one of them", () => {
    const { split, shell } = shellWith(layout("settings", "mods", "secondary"));
    split.setEnabled(true);
    expect(shell.get().tab).toBe("mods");
  });
});
