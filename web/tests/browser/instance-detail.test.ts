// The instance detail in a real browser with the fake bridge: item switches and titles, files
// dropped from the system, late metadata, the resource-pack order and the split.
import { describe, expect, it } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { answer, answerAfter, calls, emitEvent, harnessForFile, hold, ok, poll, releaseOne, SHOTS } from "./harness";
import { PROFILES, SETTINGS } from "./fixture";
import { instanceAnswers } from "./instances-fixture";

const harness = harnessForFile();

const MODS = [
  { name: "sodium-0.5.jar", enabled: true },
  { name: "iris.jar", enabled: false },
];
const META = [
  { filename: "sodium-0.5.jar", title: "Sodium", source: "modrinth", iconUrl: null },
  { filename: "iris.jar", title: "iris.jar", source: null },
];

async function openDetail(overrides: Record<string, unknown> = {}, storage: Record<string, string> = {}, held: string[] = []): Promise<Page> {
  const page = await harness.open(instanceAnswers({ list_profile_items: ok(MODS), resolve_profile_item_metadata: ok(META), ...overrides }), { storage });
  for (const cmd of held) await hold(page, cmd);
  await page.locator('[data-tab="modpacks"]').click();
  await page.getByTestId("card-p2").click();
  await page.getByTestId("detail-view").waitFor();
  return page;
}

const toasts = (page: Page) => page.getByTestId("toast").allTextContents();
const row = (page: Page, name: string) => page.locator(`[data-item="${name}"]`);

async function dropFiles(page: Page, paths: string[], where: "inside" | "outside" = "inside") {
  const box = (await page.getByTestId("item-area").boundingBox())!;
  const position = where === "inside" ? { x: box.x + box.width / 2, y: box.y + box.height / 2 } : { x: 5, y: 5 };
  await emitEvent(page, "quarnel://drag-drop", { type: "over", paths: [], position });
  await emitEvent(page, "quarnel://drag-drop", { type: "drop", paths, position });
}

describe("instance detail", () => {
  it("shows titles with the file name beneath, the Modrinth logo, and switches an item off", async () => {
    const page = await openDetail({ set_profile_item_enabled: ok(null), delete_item: ok(null) });
    await poll(() => row(page, "sodium-0.5.jar").getByTestId("item-title").textContent()).toBe("Sodium");
    expect(await row(page, "sodium-0.5.jar").getByTestId("item-subtitle").textContent()).toBe("sodium-0.5.jar");
    expect(await row(page, "sodium-0.5.jar").getByTestId("item-subtitle").getByTestId("provider-logo").count()).toBe(1);
    expect(await row(page, "iris.jar").getByTestId("item-subtitle").count()).toBe(0);
    await page.screenshot({ path: join(SHOTS, "instance-detail.png") });
    await row(page, "sodium-0.5.jar").getByTestId("item-switch").click();
    await poll(() => calls(page, "set_profile_item_enabled")).toEqual([{ id: "p2", category: "mods", filename: "sodium-0.5.jar", enabled: false }]);
    await poll(() => row(page, "sodium-0.5.jar").getByTestId("item-switch").getAttribute("aria-checked")).toBe("false");
    await row(page, "iris.jar").getByTestId("item-delete").click();
    await poll(() => row(page, "iris.jar").count()).toBe(0);
    expect(await calls(page, "delete_item")).toEqual([{ id: "p2", category: "mods", filename: "iris.jar" }]);
  });

  it.each(["ru", "en", "de", "es"])("in %s the console's toolbar stays on one row and a long line keeps its row", async (language) => {
    const page = await openDetail({ get_settings: ok({ ...SETTINGS, interface_language: language }) });
    const path = "[Launch] Java: /home/player/.local/share/quarnel/runtimes/java-runtime-gamma/bin/java -Xmx4G -cp /home/player/.local/share/quarnel/libraries/net/fabricmc/fabric-loader/0.16.0/fabric-loader-0.16.0.jar";
    await emitEvent(page, "game-console-line", { line: path, source: "stdout" });
    await emitEvent(page, "game-console-line", { line: "[Launch] done", source: "stdout" });
    const lines = page.getByTestId("manage-console-lines");
    await poll(() => lines.textContent()).toContain("[Launch] done");
    const layout = await page.evaluate(() => {
      const toolbar = document.querySelector("[data-testid=manage-console] > :first-child")!;
      const bar = toolbar.getBoundingClientRect();
      // What is drawn: a narrow panel leaves the title out.
      const parts = [...toolbar.children].map((c) => c.getBoundingClientRect()).filter((r) => r.width > 0);
      const rows = [...document.querySelector("[data-testid=manage-console-lines]")!.children].map((c) => Math.round(c.getBoundingClientRect().height));
      return {
        oneRow: bar.height <= 40 && parts.every((p) => Math.abs(p.top + p.height / 2 - (bar.top + bar.height / 2)) <= 2),
        inside: parts.every((p) => p.right <= bar.right + 1),
        // Two lines, each one row high as on the play screen.
        sameRows: rows.length === 2 && rows[0] === rows[1],
      };
    });
    expect(layout).toEqual({ oneRow: true, inside: true, sameRows: true });
    await page.screenshot({ path: join(SHOTS, `instance-detail-console-${language}.png`) });
  });

  it("the header's avatar is an edit button: the edit picture on hover, and a picked image becomes the icon", async () => {
    const page = await openDetail({ "plugin:dialog|open": ok("/home/u/Pictures/creeper.png"), set_profile_icon_from_file: ok("/data/instances/p2/icon.png") });
    const avatar = page.getByTestId("detail-avatar");
    expect(await avatar.getAttribute("title")).toBe("Изменить иконку сборки");
    const overlay = avatar.getByTestId("avatar-edit-overlay");
    expect(await overlay.evaluate((el) => getComputedStyle(el).opacity)).toBe("0");
    await avatar.hover();
    await poll(() => overlay.evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
    expect(await overlay.locator("img").getAttribute("src")).toBe("/launcher-assets/edit.png");
    await avatar.click();
    await poll(() => calls(page, "set_profile_icon_from_file")).toEqual([{ profileId: "p2", iconSourcePath: "/home/u/Pictures/creeper.png" }]);
    await poll(() => toasts(page)).toContain("Иконка сборки обновлена.");
  });

  it("adds a dropped jar whatever the case of its extension, and refuses a folder or a text file", async () => {
    const page = await openDetail({ add_profile_files: ok(null) });
    await row(page, "iris.jar").waitFor();
    await dropFiles(page, ["/home/u/Downloads/LITHIUM.JAR", "/home/u/Downloads/some-folder"]);
    await poll(() => calls(page, "add_profile_files")).toEqual([{ id: "p2", category: "mods", files: ["/home/u/Downloads/LITHIUM.JAR"] }]);
    await poll(() => toasts(page)).toContain("Файлы добавлены в сборку.");
    await dropFiles(page, ["/home/u/Downloads/some-folder", "/home/u/notes.txt"]);
    await poll(() => toasts(page)).toContain("Нет подходящих файлов для этой вкладки (проверьте расширение).");
    await dropFiles(page, ["/home/u/Downloads/other.jar"], "outside");
    await emitEvent(page, "quarnel://drag-drop", { type: "leave", paths: [], position: { x: 0, y: 0 } });
    expect(await calls(page, "add_profile_files")).toHaveLength(1);
    expect(await page.getByTestId("item-area").getAttribute("data-highlight")).toBe("0");
  });

  it("drops metadata that answers after the tab changed", async () => {
    const page = await openDetail({ list_profile_items: ok([{ name: "pack.zip", enabled: true }]) }, {}, ["resolve_profile_item_metadata"]);
    await row(page, "pack.zip").waitFor();
    await page.getByTestId("content-tab-resourcepacks").click();
    await poll(() => calls(page, "resolve_profile_item_metadata")).toEqual([
      { profileId: "p2", category: "mods" },
      { profileId: "p2", category: "resourcepacks" },
    ]);
    // The newer request answers first; the older one, for the mods tab, answers after it.
    await releaseOne(page, "resolve_profile_item_metadata", { ok: true, value: [{ filename: "pack.zip", title: "Fresh Pack" }] }, 1);
    await poll(() => row(page, "pack.zip").getByTestId("item-title").textContent()).toBe("Fresh Pack");
    await releaseOne(page, "resolve_profile_item_metadata", { ok: true, value: [{ filename: "pack.zip", title: "Stale Mod Title" }] });
    // The late answer is handled as it arrives; a search typed after it is drawn after it.
    await page.getByTestId("file-search").fill("no-such-file");
    await poll(() => row(page, "pack.zip").count()).toBe(0);
    await page.getByTestId("file-search").fill("");
    await poll(() => row(page, "pack.zip").count()).toBe(1);
    expect(await row(page, "pack.zip").getByTestId("item-title").textContent()).toBe("Fresh Pack");
  });

  it("reorders resource packs by dragging a handle, not on a 3 px move or a drop on its own row", async () => {
    const packs = [
      { name: "a.zip", enabled: true },
      { name: "b.zip", enabled: true },
      { name: "c.zip", enabled: true },
      { name: "d.zip", enabled: false },
    ];
    const page = await openDetail({ list_profile_items: ok(packs), resolve_profile_item_metadata: ok([]), reorder_profile_resource_packs: ok(null) });
    await page.getByTestId("content-tab-resourcepacks").click();
    await row(page, "c.zip").waitFor();
    await page.getByTestId("reorder-toggle").click();
    const handle = row(page, "a.zip").getByTestId("reorder-handle");
    const h = (await handle.boundingBox())!;
    await page.mouse.move(h.x + 4, h.y + 4);
    await page.mouse.down();
    await page.mouse.move(h.x + 4, h.y + 7);
    await page.mouse.up();
    await page.mouse.move(h.x + 4, h.y + 4);
    await page.mouse.down();
    await page.mouse.move(h.x + 4, h.y + 12, { steps: 3 });
    await page.mouse.move(h.x + 4, h.y + 6, { steps: 2 });
    await page.mouse.up();
    expect(await calls(page, "reorder_profile_resource_packs")).toEqual([]);
    const c = (await row(page, "c.zip").boundingBox())!;
    await page.mouse.move(h.x + 4, h.y + 4);
    await page.mouse.down();
    await page.mouse.move(h.x + 4, c.y + c.height * 0.75, { steps: 8 });
    await page.mouse.up();
    await poll(() => calls(page, "reorder_profile_resource_packs")).toEqual([{ id: "p2", orderedNames: ["b.zip", "c.zip", "a.zip"] }]);
    expect(await page.locator("[data-item]").evaluateAll((els) => els.map((e) => e.getAttribute("data-item")))).toEqual(["b.zip", "c.zip", "a.zip", "d.zip"]);
  });

  it("switching a shader pack on loads the tab again, and a stored split of 0.1 starts at 0.68", async () => {
    const page = await openDetail(
      { list_profile_items: ok([{ name: "bsl.zip", enabled: true }, { name: "seus.zip", enabled: false }]), resolve_profile_item_metadata: ok([]), set_profile_item_enabled: ok(null) },
      { modpack_manage_main_width_frac: "0.1" },
    );
    expect(await page.getByRole("separator").getAttribute("aria-valuenow")).toBe("68");
    await page.getByTestId("content-tab-shaderpacks").click();
    await row(page, "seus.zip").waitFor();
    const before = (await calls(page, "list_profile_items")).length;
    await answer(page, "list_profile_items", ok([{ name: "seus.zip", enabled: true }, { name: "bsl.zip", enabled: false }]));
    await row(page, "seus.zip").getByTestId("item-switch").click();
    await poll(() => calls(page, "list_profile_items").then((c) => c.length)).toBe(before + 1);
    await poll(() => row(page, "bsl.zip").getByTestId("item-switch").getAttribute("aria-checked")).toBe("false");
    expect(await page.getByText("Неактивные").count()).toBe(1);
  });

  it("a dropped mod updates the header's count and the open settings dialog's conflicts; a conflict action shows in the detail", async () => {
    const page = await openDetail({
      add_profile_files: ok(null),
      set_profile_item_enabled: ok(null),
      get_effective_settings: ok(SETTINGS),
      update_profile_settings: ok(null),
    });
    await row(page, "iris.jar").waitFor();
    expect(await page.getByTestId("detail-view").textContent()).toContain("Модов: 48");
    const added = [...MODS, { name: "sodium-0.6.jar", enabled: true }];
    await answerAfter(page, "add_profile_files", "list_profile_items", ok(added));
    await answerAfter(page, "add_profile_files", "get_profiles", ok(PROFILES.map((p) => (p.id === "p2" ? { ...p, mods_count: 49, total_size_bytes: 2048 } : p))));
    await answerAfter(page, "set_profile_item_enabled", "list_profile_items", ok(added.map((m) => (m.name === "sodium-0.5.jar" ? { ...m, enabled: false } : m))));

    await page.getByTestId("instance-pill-settings").click();
    await page.getByTestId("instance-settings-dialog").waitFor();
    await poll(() => calls(page, "list_profile_items").then((c) => c.length)).toBeGreaterThan(1);
    expect(await page.getByTestId("conflict-card").count()).toBe(0);
    // The file is dropped on the window while the dialog is open.
    await dropFiles(page, ["/home/u/Downloads/sodium-0.6.jar"]);
    await poll(() => page.getByTestId("conflict-card").count()).toBe(1);
    await poll(() => page.getByTestId("detail-view").textContent()).toContain("Модов: 49");

    await page.getByTestId("conflict-action-keep_latest").click();
    await poll(() => calls(page, "set_profile_item_enabled")).toEqual([{ id: "p2", category: "mods", filename: "sodium-0.5.jar", enabled: false }]);
    await poll(() => page.getByTestId("conflict-card").count()).toBe(0);
    await page.getByRole("dialog").getByRole("button", { name: "Закрыть" }).last().click();
    await poll(() => row(page, "sodium-0.5.jar").getByTestId("item-switch").getAttribute("aria-checked")).toBe("false");
    // The fresh counts are what the list shows next time.
    await page.getByTestId("back-to-list").click();
    await poll(() => page.getByTestId("card-p2").textContent()).toContain("Модов: 49");
  });
});
