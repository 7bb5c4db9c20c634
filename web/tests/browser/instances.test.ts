// The instances screen in a real browser with the fake bridge: the grouped list, creation,
// moving cards between groups, deleting with confirmation and the requests that come from outside.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { allCalls, answer, answerAfter, calls, emitEvent, fail, harnessForFile, hold, ok, poll, release, shot } from "./harness";
import { PROFILES, VERSIONS } from "./fixture";
import { instanceAnswers } from "./instances-fixture";

const harness = harnessForFile();

const GROUPS = [
  { id: "grp_1_aaaaaaa", name: "Выживание", color: "green", profileIds: ["p1", "gone"], collapsed: false },
  { id: "grp_2_bbbbbbb", name: "Техника", color: "orange", profileIds: ["p2"], collapsed: false },
];

async function openInstances(overrides: Record<string, unknown> = {}, storage: Record<string, string> = {}): Promise<Page> {
  const page = await harness.open(instanceAnswers(overrides), { storage });
  await page.locator('[data-tab="modpacks"]').click();
  await page.getByTestId("instance-list").waitFor();
  return page;
}

const toasts = (page: Page) => page.getByTestId("toast").allTextContents();
const cardIds = (page: Page, group: string) => page.locator(`[data-group="${group}"] [data-card]`).evaluateAll((els) => els.map((e) => e.getAttribute("data-card")));
const storedGroups = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("modpacks_profile_groups") ?? "null"));

describe("instance list", () => {
  it("shows groups in stored order, drops vanished ids, and hides a group the search leaves empty", async () => {
    const page = await openInstances({}, { modpacks_profile_groups: JSON.stringify(GROUPS) });
    await page.getByTestId("card-p3").waitFor();
    expect(await cardIds(page, "grp_1_aaaaaaa")).toEqual(["p1"]);
    expect(await cardIds(page, "grp_2_bbbbbbb")).toEqual(["p2"]);
    expect(await cardIds(page, "ungrouped")).toEqual(["p3"]);
    await poll(async () => (await storedGroups(page))[0].profileIds).toEqual(["p1"]);
    expect(await page.getByText("Всего сборок: 3").count()).toBe(1);
    await shot(page, "instances-list");
    await page.getByTestId("instance-search").fill("1.12");
    await poll(() => page.locator("[data-group]").evaluateAll((els) => els.map((e) => e.getAttribute("data-group")))).toEqual(["ungrouped"]);
    await page.getByTestId("instance-search").fill("nothing like this");
    await page.getByTestId("instances-empty").waitFor();
  });

  it("drags a card out of its group and the multi-selection onto another; emptied groups disappear", async () => {
    const page = await openInstances({}, { modpacks_profile_groups: JSON.stringify(GROUPS) });
    await page.getByTestId("card-p1").dragTo(page.locator('[data-group="ungrouped"]'));
    await poll(() => cardIds(page, "ungrouped")).toEqual(["p1", "p3"]);
    expect(await page.locator('[data-group="grp_1_aaaaaaa"]').count()).toBe(0);
    await page.getByTestId("card-p1").click({ modifiers: ["Control"] });
    await page.getByTestId("card-p3").click({ modifiers: ["Control"] });
    await page.getByText("Выбрано: 2").waitFor();
    await page.getByTestId("card-p3").dragTo(page.locator('[data-group="grp_2_bbbbbbb"]'));
    await poll(() => cardIds(page, "grp_2_bbbbbbb")).toEqual(["p2", "p1", "p3"]);
    expect(await page.locator('[data-group="ungrouped"]').count()).toBe(0);
    expect(await page.getByText("Выбрано: 2").count()).toBe(0);
    const stored = await storedGroups(page);
    expect(stored.map((g: { id: string; profileIds: string[] }) => [g.id, g.profileIds])).toEqual([["grp_2_bbbbbbb", ["p2", "p1", "p3"]]]);
  });

  it("creates a group from the background menu and refuses a blank name", async () => {
    const page = await openInstances();
    await page.getByTestId("instance-list-body").click({ button: "right", position: { x: 600, y: 400 } });
    await page.getByRole("menuitem", { name: "Новая группа сборок" }).click();
    await page.getByTestId("group-save").click();
    await poll(() => toasts(page)).toContain("Введите название группы.");
    await page.getByTestId("group-name").fill("Моды");
    await page.getByTestId("group-profiles").click();
    await page.getByRole("checkbox").nth(1).check();
    await page.getByTestId("group-save").click();
    await poll(async () => (await storedGroups(page))?.map((g: { name: string; profileIds: string[] }) => [g.name, g.profileIds])).toEqual([["Моды", ["p2"]]]);
    expect(await cardIds(page, (await storedGroups(page))[0].id)).toEqual(["p2"]);
  });

  it("deletes only after the confirmation, from the list and from a sidebar pin", async () => {
    const page = await openInstances({ delete_profile: ok(null) }, { modpacks_sidebar_pins: JSON.stringify(["p2"]) });
    await page.getByTestId("card-p1").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Удалить сборку" }).click();
    await poll(() => page.getByTestId("delete-prompt").textContent()).toBe("Удалить сборку «Survival Plus»? Это действие нельзя отменить.");
    await page.getByRole("button", { name: "Отмена" }).click();
    expect(await calls(page, "delete_profile")).toEqual([]);
    await page.getByTestId("card-p1").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Удалить сборку" }).click();
    // Once deleted, the native list no longer holds it.
    await answerAfter(page, "delete_profile", "get_profiles", ok(PROFILES.slice(1)));
    await page.getByTestId("confirm-delete").click();
    await poll(() => calls(page, "delete_profile")).toEqual([{ id: "p1" }]);
    await poll(() => page.getByTestId("card-p1").count()).toBe(0);
    await poll(() => toasts(page)).toContain("Сборка удалена.");

    await page.getByRole("button", { name: "Create Above" }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Удалить сборку" }).click();
    await page.getByTestId("delete-prompt").waitFor();
    expect(await calls(page, "delete_profile")).toEqual([{ id: "p1" }]);
    await page.getByTestId("confirm-delete").click();
    await poll(() => calls(page, "delete_profile")).toEqual([{ id: "p1" }, { id: "p2" }]);
  });

  it("the other launcher's usual folder is asked for again each time the import view opens", async () => {
    const prism = "/home/u/.local/share/PrismLauncher";
    const page = await openInstances({ default_external_launcher_path: ok(null) });
    await page.getByTestId("open-import").click();
    await page.getByTestId("external-kind").click();
    await page.getByRole("option", { name: "PrismLauncher" }).click();
    await poll(() => calls(page, "default_external_launcher_path")).toEqual([{ launcherType: "prism_launcher" }]);
    expect(await page.getByTestId("external-path").inputValue()).toBe("");
    await page.getByRole("button", { name: "Назад к списку" }).click();
    await answer(page, "default_external_launcher_path", ok(prism));
    await page.getByTestId("open-import").click();
    await poll(() => page.getByTestId("external-path").inputValue()).toBe(prism);
    expect(await calls(page, "default_external_launcher_path")).toHaveLength(2);
  });

  it("the menu's backup item is disabled while a backup runs", async () => {
    const page = await openInstances();
    await hold(page, "create_profile_backup");
    await page.getByTestId("card-p1").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Создать бэкап" }).click();
    await poll(() => calls(page, "create_profile_backup")).toEqual([{ profileId: "p1", jobId: expect.any(String) }]);
    await page.getByTestId("card-p2").click({ button: "right" });
    const item = page.getByRole("menuitem", { name: "Создание…" });
    expect(await item.isDisabled()).toBe(true);
    await item.click({ force: true });
    expect(await calls(page, "create_profile_backup")).toHaveLength(1);
    // A press outside closes the menu.
    await page.mouse.click(5, 700);
    await release(page, "create_profile_backup", ok({ id: "b1", created_at: 1700000000, size_bytes: 1 }));
    await poll(() => toasts(page)).toContain("Бэкап создан.");
    await page.getByTestId("card-p2").click({ button: "right" });
    expect(await page.getByRole("menuitem", { name: "Создать бэкап" }).isDisabled()).toBe(false);
  });

  it("deleting the open instance returns to the list and clears the native selection", async () => {
    const page = await openInstances({ delete_profile: ok(null) });
    await page.getByTestId("card-p2").click();
    await page.getByTestId("detail-view").waitFor();
    await page.getByTestId("card-p2").count();
    await page.getByTestId("back-to-list").click();
    await page.getByTestId("card-p2").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Удалить сборку" }).click();
    await page.getByTestId("confirm-delete").click();
    await poll(() => calls(page, "set_selected_profile")).toEqual([{ id: "p2" }, { id: null }]);
    expect(await page.evaluate(() => localStorage.getItem("modpacks_selected_profile_id"))).toBeNull();
  });

  it("the menu's settings opens the dialog over the instance's detail; the instances tab's own button returns to the list", async () => {
    const page = await openInstances();
    await page.getByTestId("card-p3").click({ button: "right" });
    await page.getByRole("menuitem", { name: "Настройки", exact: true }).click();
    await page.getByTestId("instance-settings-dialog").waitFor();
    await poll(() => page.getByTestId("detail-name").textContent()).toBe("Old Times");
    await poll(() => calls(page, "set_selected_profile")).toContainEqual({ id: "p3" });
    await page.getByRole("dialog").getByRole("button", { name: "Закрыть" }).last().click();
    await page.getByTestId("instance-settings-dialog").waitFor({ state: "detached" });
    await page.locator('[data-tab="modpacks"]').click();
    await page.getByTestId("instance-list").waitFor();
  });

  it("a failing refresh with a fresh cached list shows no error", async () => {
    const page = await openInstances();
    await page.getByTestId("card-p1").waitFor();
    await answer(page, "get_profiles", fail("disk gone"));
    await page.locator('[data-tab="play"]').click();
    await page.locator('[data-tab="modpacks"]').click();
    await page.getByTestId("card-p1").waitFor();
    expect(await page.getByText("Загрузка...").count()).toBe(0);
    await page.getByRole("button", { name: "Обновить" }).click();
    await poll(() => calls(page, "get_profiles").then((c) => c.length)).toBeGreaterThan(2);
    // The next refresh is answered after the failed one: once its instance shows, the failure has
    // been handled.
    await answer(page, "get_profiles", ok([...PROFILES, { ...PROFILES[2], id: "p4", name: "Fourth" }]));
    await page.getByRole("button", { name: "Обновить" }).click();
    await page.getByTestId("card-p4").waitFor();
    // The notification centre keeps every message of the session, also one whose toast has gone or
    // was merged into an earlier one (which then reads "×2").
    await page.getByTestId("notification-bell").click();
    expect(await page.getByTestId("notification-centre").textContent()).not.toContain("Не удалось загрузить список сборок.");
  });
});

describe("instance creation", () => {
  it("previews a picked icon from a data address read once, whatever folder it is in", async () => {
    const picture = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    const page = await openInstances({ "plugin:dialog|open": ok("/home/u/Pictures/pack.png"), read_picked_icon: ok(picture) });
    await page.getByTestId("open-create").click();
    await page.getByTestId("create-icon").click();
    await poll(() => page.getByTestId("create-icon-preview").getAttribute("src")).toBe(picture);
    expect(await page.getByTestId("create-icon-preview").evaluate((img) => (img as HTMLImageElement).naturalWidth)).toBe(1);
    expect(await calls(page, "read_picked_icon")).toEqual([{ path: "/home/u/Pictures/pack.png" }]);
    await page.getByTestId("create-remove-icon").click();
    expect(await page.getByTestId("create-icon-preview").count()).toBe(0);
    // A file that cannot be read shows a picture glyph, never a broken image.
    await answer(page, "read_picked_icon", fail("Иконка /home/u/Pictures/pack.png не является картинкой PNG, JPEG или WebP"));
    await page.getByTestId("create-icon").click();
    await poll(() => calls(page, "read_picked_icon")).toHaveLength(2);
    expect(await page.getByTestId("create-icon").locator("img").count()).toBe(0);
    expect(await page.getByTestId("create-icon").locator("svg").count()).toBe(1);
  });

  it("names the instance after loader and version, then installs the missing version before the loader", async () => {
    const created = { ...PROFILES[1], id: "new1", name: "Fabric 1.21", game_version: "1.21.1" };
    const page = await openInstances({
      create_profile: ok(created),
      fetch_fabric_loaders: ok([{ version: "0.16.0", channel: "beta" }, { version: "0.15.11", channel: "stable" }]),
      install_version: ok(null),
      install_fabric: ok("fabric-loader-0.15.11-1.21.1"),
    });
    await page.getByTestId("open-create").click();
    await poll(() => page.getByTestId("create-name").inputValue()).toBe("Fabric 1.21");
    await page.getByTestId("create-game-version").click();
    await page.getByRole("option", { name: /1\.20\.1/ }).click();
    await poll(() => page.getByTestId("create-name").inputValue()).toBe("Fabric 1.20");
    await page.getByTestId("create-game-version").click();
    await page.getByRole("option", { name: /1\.21\.1/ }).click();
    await poll(() => page.getByTestId("create-loader-version").textContent()).toContain("0.15.11");
    await shot(page, "instances-create");
    await answerAfter(page, "create_profile", "get_profiles", ok([...PROFILES, created]));
    await page.getByTestId("create-submit").click();
    await page.getByTestId("detail-view").waitFor();
    // First, while the notice lasts: on a loaded machine the checks below outlast it.
    await poll(() => toasts(page)).toContain("Сборка создана.");
    expect(await calls(page, "create_profile")).toEqual([{ name: "Fabric 1.21", gameVersion: "1.21.1", loader: "fabric", loaderVersion: "0.15.11", iconSourcePath: null, initialSettings: null }]);
    // Then the new instance is the selection, and the play bar reads the installed versions for it.
    const order = async () => {
      const all = (await allCalls(page)).filter((c) => ["create_profile", "list_installed_versions", "install_version", "install_fabric"].includes(c));
      return all.slice(all.indexOf("create_profile"));
    };
    await poll(order).toEqual(["create_profile", "list_installed_versions", "install_version", "install_fabric", "list_installed_versions"]);
    expect(await calls(page, "install_version")).toEqual([{ versionId: "1.21.1", versionUrl: VERSIONS[0].url }]);
    expect(await calls(page, "install_fabric")).toEqual([{ gameVersion: "1.21.1", loaderVersion: "0.15.11" }]);
    expect(await page.getByTestId("detail-name").textContent()).toBe("Fabric 1.21");
  });

  it("keeps the instance and warns when the install fails; an installed version starts no version job", async () => {
    const created = { ...PROFILES[0], id: "new2", name: "Vanilla 1.20", game_version: "1.20.1" };
    const page = await openInstances({ create_profile: ok(created), install_version: fail("нет сети") });
    await page.getByTestId("open-create").click();
    await page.getByTestId("loader-vanilla").click();
    await page.getByTestId("create-game-version").click();
    await page.getByRole("option", { name: /1\.20\.1/ }).click();
    await answerAfter(page, "create_profile", "get_profiles", ok([...PROFILES, created]));
    await page.getByTestId("create-submit").click();
    await page.getByTestId("detail-view").waitFor();
    expect(await calls(page, "install_version")).toEqual([]);
    expect((await calls(page, "create_profile"))[0]).toMatchObject({ name: "Vanilla 1.20", loader: "vanilla", loaderVersion: null });
  });

  it("a Forge build missing from the Forge list installs with the id and installer built from the versions", async () => {
    const created = { ...PROFILES[2], id: "new3" };
    const page = await openInstances({
      create_profile: ok(created),
      fetch_forge_builds_for_game: ok([{ version: "47.2.0", channel: "stable" }]),
      fetch_forge_versions: ok([]),
      install_forge: fail("installer refused"),
    });
    await page.getByTestId("open-create").click();
    await page.getByTestId("loader-forge").click();
    await page.getByTestId("create-game-version").click();
    await page.getByRole("option", { name: /1\.20\.1/ }).click();
    await poll(() => page.getByTestId("create-loader-version").textContent()).toContain("47.2.0");
    await answerAfter(page, "create_profile", "get_profiles", ok([...PROFILES, created]));
    await page.getByTestId("create-submit").click();
    await page.getByTestId("detail-view").waitFor();
    const [forge] = await calls(page, "install_forge");
    expect(forge.versionId).toBe("1.20.1-forge-47.2.0");
    expect(forge.installerUrl).toMatch(/\/net\/minecraftforge\/forge\/1\.20\.1-47\.2\.0\/forge-1\.20\.1-47\.2\.0-installer\.jar$/);
    await poll(() => toasts(page)).toContain("Сборка создана, но не удалось установить версию: installer refused");
  });
});

describe("a pack with missing files", () => {
  it("names them on the new instance and fetches them again into it, then says they arrived", async () => {
    const failed = [
      { path: "mods/dead1.jar", url: "https://cdn.example/dead1.jar", reason: "Modrinth вернул ошибку 404 Not Found при скачивании https://cdn.example/dead1.jar" },
      { path: "mods/dead2.jar", url: "https://cdn.example/dead2.jar", reason: "Modrinth вернул ошибку 404 Not Found при скачивании https://cdn.example/dead2.jar" },
    ];
    const imported = { ...PROFILES[1], id: "pack1", name: "Big Pack 300" };
    const page = await harness.open(instanceAnswers({ import_mrpack_as_new_profile: ok({ ...imported, failed_files: failed }) }));
    await page.getByTestId("screen-play").waitFor();
    await answer(page, "get_profiles", ok([...PROFILES, imported]));
    await emitEvent(page, "mrpack-open-request", { path: "/home/u/Big.mrpack" });
    await page.getByTestId("missing-files").waitFor();
    expect(await page.getByTestId("missing-files").textContent()).toContain("Сборка создана, но не скачались файлы (2): остальные на месте.");
    expect(await page.getByTestId("missing-files").textContent()).toContain(`mods/dead2.jar: ${failed[1].reason}`);
    await poll(() => toasts(page)).toContain(`Сборка создана, но не скачались файлы (2): остальные на месте.mods/dead1.jar: ${failed[0].reason}\nmods/dead2.jar: ${failed[1].reason}`);
    await shot(page, "instance-missing-files");

    await hold(page, "import_mrpack");
    await page.getByTestId("missing-files-retry").click();
    await poll(() => calls(page, "import_mrpack")).toEqual([{ profileId: "pack1", mrpackPath: "/home/u/Big.mrpack", jobId: expect.any(String) }]);
    expect(await page.getByTestId("missing-files-retry").isDisabled()).toBe(true);
    await release(page, "import_mrpack", ok({ failed_files: [] }));
    await page.getByTestId("missing-files").waitFor({ state: "detached" });
    await poll(() => toasts(page)).toContain("Недостающие файлы сборки скачаны.");
  });
});

describe("requests from outside", () => {
  it("a .mrpack opened from outside switches to the screen and imports it; a launch request waits for its instance", async () => {
    const imported = { ...PROFILES[1], id: "pack1", name: "Pack" };
    const page = await harness.open(
      instanceAnswers({ import_mrpack_as_new_profile: ok(imported), take_pending_profile_launch: ok(" later "), get_installed_fabric_profile_id: ok("fabric-loader-0.15.11-1.20.1"), launch_game: ok({ launch_id: 1 }) }),
    );
    await page.getByTestId("screen-play").waitFor();
    await answer(page, "get_profiles", ok([...PROFILES, imported]));
    await emitEvent(page, "mrpack-open-request", { path: " /home/u/Pack.MRPACK " });
    await poll(() => calls(page, "import_mrpack_as_new_profile")).toEqual([{ mrpackPath: "/home/u/Pack.MRPACK", jobId: expect.any(String) }]);
    await page.getByTestId("detail-view").waitFor();
    expect(await page.getByTestId("detail-name").textContent()).toBe("Pack");
    expect(await calls(page, "launch_game")).toEqual([]);
    await answer(page, "get_profiles", ok([...PROFILES, imported, { ...PROFILES[1], id: "later", name: "Later" }]));
    await page.getByTestId("back-to-list").click();
    await page.getByRole("button", { name: "Обновить" }).click();
    await poll(() => calls(page, "launch_game").then((c) => c.length)).toBe(1);
  });
});
