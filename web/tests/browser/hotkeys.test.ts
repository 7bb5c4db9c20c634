// The window's keyboard shortcuts and the mouse's back and forward buttons in a real browser with
// the fake bridge.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { calls, emitEvent, harnessForFile, ok, poll } from "./harness";
import { PROFILES } from "./fixture";
import { instanceAnswers } from "./instances-fixture";

const harness = harnessForFile();

type Probe = { __copied: string[]; __keys: KeyboardEvent[]; __mouse: MouseEvent[] };

// Records what reached the clipboard, and the key presses and mouse buttons the window saw. Whether
// the page took one is read from the event once its dispatch is over: the page adds its listeners
// when the shell mounts, which may come after these on a slow start.
async function probe(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as Probe;
    w.__copied = [];
    w.__keys = [];
    w.__mouse = [];
    Object.defineProperty(navigator, "clipboard", { value: { writeText: async (text: string) => void w.__copied.push(text) }, configurable: true });
    window.addEventListener("keydown", (e) => w.__keys.push(e));
    for (const type of ["mousedown", "mouseup"]) window.addEventListener(type, (e) => w.__mouse.push(e as MouseEvent));
  });
}

const copied = (page: Page) => page.evaluate(() => (window as unknown as Probe).__copied);
const lastKey = (page: Page) =>
  page.evaluate(() => {
    const e = (window as unknown as Probe).__keys.at(-1);
    return e && { key: e.key, prevented: e.defaultPrevented };
  });
const view = (page: Page) => page.getByTestId("screen-modpacks").getAttribute("data-view");
const activeTab = (page: Page) => page.locator("[aria-current=page]").getAttribute("data-testid");

// A press and release of the mouse's side button on an element, as the webview delivers them.
async function sideButton(page: Page, button: 3 | 4, selector = "[data-testid=main-content]"): Promise<{ type: string; prevented: boolean }[]> {
  await page.evaluate(() => ((window as unknown as Probe).__mouse = []));
  for (const type of ["mousedown", "mouseup"]) await page.dispatchEvent(selector, type, { button, bubbles: true, cancelable: true });
  return page.evaluate(() => (window as unknown as Probe).__mouse.map((e) => ({ type: e.type, prevented: e.defaultPrevented })));
}

async function openInstances(): Promise<Page> {
  const page = await harness.open(instanceAnswers());
  await probe(page);
  await page.locator('[data-tab="modpacks"]').click();
  await page.getByTestId("instance-list").waitFor();
  return page;
}

describe("keyboard shortcuts", () => {
  it("Ctrl+N on the instances tab opens creation with a fresh automatic name and the versions; Ctrl+I opens import", async () => {
    const page = await openInstances();
    await page.keyboard.press("Control+n");
    await poll(() => view(page)).toBe("create");
    expect(await lastKey(page)).toEqual({ key: "n", prevented: true });
    await poll(() => calls(page, "fetch_all_versions")).toHaveLength(1);
    await poll(() => page.getByTestId("create-name").inputValue()).toBe("Fabric 1.21");
    // A typed name is the user's until the shortcut opens the form again.
    await page.getByTestId("create-name").fill("Моя сборка");
    await page.keyboard.press("Control+n");
    expect(await lastKey(page)).toEqual({ key: "n", prevented: false });
    await page.locator("h1").click();
    await page.keyboard.press("Control+n");
    await poll(() => page.getByTestId("create-name").inputValue()).toBe("Fabric 1.21");
    await page.locator("h1").click();
    await page.keyboard.press("Control+i");
    await poll(() => view(page)).toBe("import");
    expect(await lastKey(page)).toEqual({ key: "i", prevented: true });
  });

  it("on the play tab Ctrl+N does nothing; Ctrl+Shift+C copies the console, except while typing in a search field", async () => {
    const page = await harness.open(instanceAnswers({ get_profiles: ok(PROFILES), get_selected_profile: ok(PROFILES[0]) }));
    await probe(page);
    await page.getByTestId("console").waitFor();
    await emitEvent(page, "game-console-line", { line: "Exception in thread main", source: "stderr" });
    await poll(() => page.getByTestId("console-lines").textContent()).toContain("Exception in thread main");
    await page.keyboard.press("Control+n");
    expect(await lastKey(page)).toEqual({ key: "n", prevented: false });
    expect(await activeTab(page)).toBe("tab-play");
    expect(await calls(page, "fetch_all_versions")).toEqual([]);

    await page.getByTestId("version-picker").click();
    const search = page.getByPlaceholder("Введите версию...");
    await search.fill("1.2");
    await search.press("Control+Shift+C");
    expect(await lastKey(page)).toEqual({ key: "C", prevented: false });
    expect(await search.inputValue()).toBe("1.2");
    expect(await copied(page)).toEqual([]);

    await page.getByTestId("screen-play").click({ position: { x: 5, y: 5 } });
    await page.keyboard.press("Control+Shift+C");
    expect(await lastKey(page)).toEqual({ key: "C", prevented: true });
    await poll(() => copied(page)).toEqual(["Exception in thread main"]);
  });
});

describe("mouse back and forward", () => {
  it("walks between tabs and instances views, and a side button released in a text field does not move", async () => {
    const page = await openInstances();
    await page.getByTestId("open-create").click();
    await poll(() => view(page)).toBe("create");
    await page.locator('[data-tab="settings"]').click();
    await page.getByTestId("settings-tabs").waitFor();

    // Back from settings returns to creation, which the screen shows again as it mounts.
    expect(await sideButton(page, 3)).toEqual([
      { type: "mousedown", prevented: true },
      { type: "mouseup", prevented: true },
    ]);
    await poll(() => view(page)).toBe("create");
    expect(await sideButton(page, 3, "[data-testid=create-name]")).toEqual([
      { type: "mousedown", prevented: true },
      { type: "mouseup", prevented: false },
    ]);
    expect(await view(page)).toBe("create");
    await sideButton(page, 3);
    await poll(() => view(page)).toBe("list");
    await sideButton(page, 3);
    await poll(() => activeTab(page)).toBe("tab-play");
    // Nothing further back: the first place.
    expect((await sideButton(page, 3))[1]).toEqual({ type: "mouseup", prevented: false });

    await sideButton(page, 4);
    await poll(() => view(page)).toBe("list");
    await sideButton(page, 4);
    await poll(() => view(page)).toBe("create");
    await sideButton(page, 4);
    await poll(() => activeTab(page)).toBe("tab-settings");
    expect((await sideButton(page, 4))[1]).toEqual({ type: "mouseup", prevented: false });

    // A new move after going back drops the forward road.
    await sideButton(page, 3);
    await poll(() => view(page)).toBe("create");
    await page.locator('[data-tab="mods"]').click();
    expect((await sideButton(page, 4))[1]).toEqual({ type: "mouseup", prevented: false });
  });

  it("the notifications panel closes on Escape and on a tab chosen by keyboard, as on a press outside", async () => {
    const page = await harness.open(instanceAnswers());
    const panel = page.getByTestId("notification-centre");
    await page.getByTestId("notification-bell").click();
    await panel.waitFor();
    await page.keyboard.press("Escape");
    await poll(() => panel.count()).toBe(0);
    await page.getByTestId("notification-bell").click();
    await panel.waitFor();
    await page.getByTestId("tab-accounts").focus();
    await page.keyboard.press("Enter");
    await poll(() => activeTab(page)).toBe("tab-accounts");
    await poll(() => panel.count()).toBe(0);
    await page.getByTestId("notification-bell").click();
    await panel.waitFor();
    await page.getByTestId("main-content").click({ position: { x: 5, y: 5 } });
    await poll(() => panel.count()).toBe(0);
  });
});
