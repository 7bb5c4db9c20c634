import { describe, expect, it } from "vitest";
import { dispatchHotkey, type HotkeyId, type KeyPress } from "../src/state/hotkeys";
import { BACK_LIMIT, NavigationHistory, type NavigationPlace } from "../src/state/navigation-history";
import type { Tab } from "../src/state/navigation";
import type { ModpacksNavigation } from "../src/state/shell-navigation";
import { ShellNavigation } from "../src/state/shell-navigation";
import { Store } from "../src/state/store";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, repeat: false, ...mods });
const everything = { holds: () => true, run: () => true };

describe("shortcut matching", () => {
  it.each<[string, KeyPress, HotkeyId | null]>([
    ["Ctrl+Shift+C", press("C", { ctrlKey: true, shiftKey: true }), "play.copyConsole"],
    ["Cmd+Shift+c", press("c", { metaKey: true, shiftKey: true }), "play.copyConsole"],
    ["Ctrl+Shift+D", press("D", { ctrlKey: true, shiftKey: true }), "play.toggleConsoleDetach"],
    ["Ctrl+N", press("n", { ctrlKey: true }), "modpacks.openCreate"],
    ["Cmd+I", press("i", { metaKey: true }), "modpacks.openImport"],
    ["Ctrl+C without Shift", press("c", { ctrlKey: true }), null],
    ["Ctrl+Shift+N: Shift must be off", press("N", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Alt+N", press("n", { ctrlKey: true, altKey: true }), null],
    ["Shift+C without Ctrl or Cmd", press("C", { shiftKey: true }), null],
    ["N alone", press("n"), null],
    ["a repeated Ctrl+N", press("n", { ctrlKey: true, repeat: true }), null],
    ["another key", press("x", { ctrlKey: true }), null],
  ])("%s", (_name, key, expected) => {
    expect(dispatchHotkey(key, false, everything)).toBe(expected);
  });

  it("does nothing while typing, and goes past a shortcut whose condition fails or whose screen has no handle", () => {
    const ctrlN = press("n", { ctrlKey: true });
    expect(dispatchHotkey(ctrlN, true, everything)).toBeNull();
    expect(dispatchHotkey(ctrlN, false, { holds: () => false, run: () => true })).toBeNull();
    const ran: HotkeyId[] = [];
    const table = [
      { id: "modpacks.openCreate" as const, key: "n", shift: false },
      { id: "modpacks.openImport" as const, key: "n", shift: false },
    ];
    const first = dispatchHotkey(ctrlN, false, { holds: () => true, run: (id) => (ran.push(id), id === "modpacks.openImport") }, table);
    expect([first, ran]).toEqual(["modpacks.openImport", ["modpacks.openCreate", "modpacks.openImport"]]);
  });
});

const place = (tab: Tab, instancesView: NavigationPlace["instancesView"] = "list"): NavigationPlace => ({ tab, settingsTab: "game", instancesView });

describe("navigation history", () => {
  it("goes back and forward, a new move empties the forward road, and the back road keeps the last 50", () => {
    const h = new NavigationHistory(place("play"));
    h.visit(place("mods"));
    h.visit(place("mods"));
    h.visit(place("settings"));
    expect(h.back()).toEqual(place("mods"));
    expect(h.back()).toEqual(place("play"));
    expect(h.back()).toBeNull();
    expect(h.forward()).toEqual(place("mods"));
    h.visit(place("modpacks"));
    expect(h.forward()).toBeNull();
    expect(h.depth).toEqual({ back: 2, forward: 0 });
    for (let i = 0; i < 60; i++) h.visit(place(i % 2 ? "play" : "mods"));
    expect(h.depth.back).toBe(BACK_LIMIT);
  });
});

function shellNavigation(consoleShown = true) {
  const shell = new Store<{ tab: Tab; settingsTab: "game" | "versions" | "launcher" }>({ tab: "play", settingsTab: "game" });
  const nav = new ShellNavigation(shell, () => consoleShown);
  const screen = { view: "list" as NavigationPlace["instancesView"], shown: [] as unknown[] };
  const handle: ModpacksNavigation = {
    getActiveView: () => screen.view,
    goToList: () => {
      screen.view = "list";
      nav.reportInstancesView("list");
    },
    setActiveView: (view, id) => {
      screen.shown.push([view, id]);
      screen.view = view;
      nav.reportInstancesView(view);
    },
    openProfileSettings: (id) => screen.shown.push(["settings", id]),
  };
  return { shell, nav, screen, handle };
}

describe("shell navigation", () => {
  it("the start-up tab is the first place; tab and instances view moves are remembered and undone by back and forward", () => {
    const { shell, nav, screen, handle } = shellNavigation();
    shell.update({ tab: "modpacks" });
    nav.begin();
    expect(nav.back()).toBe(false);
    const withdraw = nav.registerModpacks({ openCreate() {}, openImport() {} }, handle);
    handle.setActiveView("create");
    shell.update({ tab: "settings" });
    shell.update({ settingsTab: "versions" });
    expect(nav.back()).toBe(true);
    expect(shell.get()).toEqual({ tab: "settings", settingsTab: "game" });
    expect(nav.back()).toBe(true);
    expect(shell.get().tab).toBe("modpacks");
    expect(screen.view).toBe("create");
    expect(nav.back()).toBe(true);
    expect(screen.view).toBe("list");
    expect(nav.back()).toBe(false);
    expect(nav.forward()).toBe(true);
    expect(screen.view).toBe("create");
    // Moves made by back and forward pushed nothing: the road forward is still whole.
    expect(nav.history.depth).toEqual({ back: 1, forward: 2 });
    withdraw();
    expect(nav.place().instancesView).toBe("list");
  });

  it("a view asked for while the instances screen is away waits for it, once; with the screen there it goes straight to it", () => {
    const { nav, screen, handle } = shellNavigation();
    nav.begin();
    nav.requestProfileSettings("p1");
    expect(nav.takeRequest()).toEqual({ view: "manage", profileId: "p1", openSettings: true });
    expect(nav.takeRequest()).toBeNull();
    nav.requestInstancesView("manage", "p2");
    const withdraw = nav.registerModpacks({ openCreate() {}, openImport() {} }, handle);
    expect(nav.takeRequest()).toEqual({ view: "manage", profileId: "p2", openSettings: false });
    nav.requestInstancesView("manage", "p3");
    nav.requestProfileSettings("p4");
    expect(screen.shown).toEqual([["manage", "p3"], ["settings", "p4"]]);
    expect(nav.takeRequest()).toBeNull();
    withdraw();
    nav.returnToList();
    expect(screen.view).toBe("manage");
  });

  it("shortcuts hold on their visible tab and run only with a registered handle", () => {
    const { shell, nav } = shellNavigation(false);
    const targets = nav.hotkeyTargets();
    expect(targets.holds("play.copyConsole")).toBe(false);
    expect(targets.holds("play.toggleConsoleDetach")).toBe(true);
    expect(targets.holds("modpacks.openCreate")).toBe(false);
    expect(targets.run("play.toggleConsoleDetach")).toBe(false);
    const ran: string[] = [];
    const withdraw = nav.registerPlay({ copyConsole: () => ran.push("copy"), toggleConsoleDetach: () => ran.push("detach") });
    expect(targets.run("play.toggleConsoleDetach")).toBe(true);
    expect(targets.run("modpacks.openImport")).toBe(false);
    shell.update({ tab: "modpacks" });
    expect([targets.holds("modpacks.openImport"), targets.holds("play.toggleConsoleDetach")]).toEqual([true, false]);
    withdraw();
    expect(targets.run("play.copyConsole")).toBe(false);
    expect(ran).toEqual(["detach"]);
  });
});
