// The settings screen, the Java settings panel and the versions tab in a real browser with the
// fake bridge.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { answer, calls, emitEvent, fail, harnessForFile, hold, ok, release, shot } from "./harness";
import { baseAnswers, FORGE_INSTALLED, SETTINGS } from "./fixture";

const harness = harnessForFile();

const JAVA = { use_custom_jvm_args: false, java_path: null, xms: null, xmx: null, jvm_args: null, preset: "balanced", prefer_ipv6_network: false };
const RUNTIMES = [{ path: "/data/runtimes/java-runtime-gamma/bin/java", version: "Java 17", source: "Mojang runtime" }];

function settingsAnswers(overrides: Record<string, unknown> = {}) {
  return baseAnswers({
    get_java_settings: ok(JAVA),
    set_java_settings: ok(null),
    list_installed_java_runtimes: ok(RUNTIMES),
    get_launcher_cache_size: ok(5 * 1024 * 1024 + 300 * 1024),
    list_themes: ok([{ id: "neon", name: "Neon", author: "Ann", description: "", version: "1.0" }]),
    list_installed_fabric_game_versions: ok([]),
    list_installed_quilt_game_versions: ok([]),
    ...overrides,
  });
}

async function openSettings(overrides: Record<string, unknown> = {}, storage: Record<string, string> = {}): Promise<Page> {
  const page = await harness.open(settingsAnswers(overrides), { storage });
  await page.locator('[data-tab="settings"]').click();
  await page.getByTestId("screen-settings").waitFor();
  return page;
}

const tab = (page: Page, name: string) => page.getByTestId("settings-tabs").getByRole("button", { name });
const lastSaved = async (page: Page) => {
  const saves = await calls(page, "set_settings");
  return saves.length === 0 ? null : (saves[saves.length - 1].settings as typeof SETTINGS);
};
const toasts = (page: Page) => page.getByTestId("toast").allTextContents();

describe("settings screen", () => {
  it("shows each tab, and a toggle saves the whole record at once", async () => {
    const page = await openSettings();
    await page.getByTestId("game.showConsole").getByRole("button", { name: "Нет" }).click();
    await expect.poll(async () => (await lastSaved(page))?.show_console_on_launch).toBe(false);
    await shot(page, "settings-game");
    await page.getByTestId("settings-subtabs").getByRole("button", { name: "Java" }).click();
    await page.getByTestId("java-settings").waitFor();
    await shot(page, "settings-java");
    await tab(page, "Лаунчер").click();
    await expect.poll(() => page.getByTestId("cache-size").textContent()).toBe("Размер: 5.3 МБ");
    await expect.poll(() => page.getByTestId("theme-option").allTextContents()).toEqual(["Neon"]);
    await shot(page, "settings-launcher");
  });

  it("search jumps to the tab of the first match and says when nothing matches", async () => {
    const page = await openSettings();
    await tab(page, "Лаунчер").click();
    await page.getByTestId("settings-search").fill("IPv6");
    await page.getByTestId("java-settings").waitFor();
    expect(await page.getByTestId("settings-tabs").getByRole("button", { name: "Игра" }).getAttribute("aria-pressed")).toBe("true");
    // Only the Java panel's entry holds the word: the memory slider and the general section stay hidden.
    expect(await page.getByTestId("game.ram").count()).toBe(0);
    expect(await page.getByTestId("settings-game-general").count()).toBe(0);
    expect(await page.getByTestId("settings-subtabs").count()).toBe(0);
    await page.getByTestId("settings-search").fill("zzzz-no-such-setting");
    await expect.poll(() => page.getByTestId("settings-no-results").textContent()).toBe("Ничего не найдено.");
  });

  it("window size: a pair in bounds is saved, a refused one says why beside its field and the fields show what is saved", async () => {
    const page = await openSettings();
    const width = page.getByTestId("window-width");
    const height = page.getByTestId("window-height");
    const sizes = async () => {
      const s = await lastSaved(page);
      return s && [s.resolution_width, s.resolution_height];
    };
    const shown = async () => [await width.inputValue(), await height.inputValue()];
    const reason = () => page.getByTestId("window-size-refused").textContent();
    const enter = async (w: string, h: string) => {
      await width.fill(w);
      // Going on to the other field of the pair saves nothing yet.
      await width.press("Tab");
      await height.fill(h);
      await height.press("Enter");
    };
    await enter("1280", "720");
    await expect.poll(sizes).toEqual([1280, 720]);
    expect(await calls(page, "set_settings")).toHaveLength(1);
    await enter("-5", "600");
    await expect.poll(reason).toBe("Ширина: -5 не подходит, допустимо от 320 до 7680.");
    expect(await shown()).toEqual(["1280", "720"]);
    expect(await width.getAttribute("aria-invalid")).toBe("true");
    await shot(page, "settings-window-size-refused");
    await enter("1280", "99999");
    await expect.poll(reason).toBe("Высота: 99999 не подходит, допустимо от 320 до 7680.");
    expect(await shown()).toEqual(["1280", "720"]);
    // Half a pair, left by a press elsewhere, says what it misses.
    await width.fill("");
    await width.blur();
    await expect.poll(reason).toBe("Ширина: укажите и этот размер или очистите оба поля.");
    expect(await shown()).toEqual(["1280", "720"]);
    await enter("800", "600");
    await expect.poll(sizes).toEqual([800, 600]);
    expect(await page.getByTestId("window-size-refused").count()).toBe(0);
    // Nothing refused was saved on the way, alone or in a whole record.
    const saved = (await calls(page, "set_settings")).map((c) => (c.settings as typeof SETTINGS).resolution_height);
    expect(saved).toEqual([720, 600]);
  });

  it("the memory field in megabytes clamps to the machine and ignores letters", async () => {
    const page = await openSettings();
    await page.getByTestId("settings-subtabs").getByRole("button", { name: "Java" }).click();
    for (const [typed, saved] of [["3000", 3000], ["999999", 16384]] as const) {
      await page.getByTestId("ram-gb").click();
      await page.getByTestId("ram-mb").fill(typed);
      await page.getByTestId("ram-mb").press("Enter");
      await expect.poll(async () => (await lastSaved(page))?.ram_mb).toBe(saved);
    }
    const before = (await calls(page, "set_settings")).length;
    await page.getByTestId("ram-gb").click();
    await page.getByTestId("ram-mb").fill("");
    await page.getByTestId("ram-mb").pressSequentially("abc");
    await page.getByTestId("ram-mb").press("Enter");
    await expect.poll(() => page.getByTestId("ram-gb").textContent()).toBe("16ГБ");
    // The next change saves the whole record: it still holds the memory saved before the letters.
    await page.getByTestId("settings-subtabs").getByRole("button", { name: "Общие" }).click();
    await page.getByTestId("game.showConsole").getByRole("button", { name: "Нет" }).click();
    await expect.poll(async () => (await lastSaved(page))?.show_console_on_launch).toBe(false);
    expect((await calls(page, "set_settings")).slice(before).map((c) => (c.settings as typeof SETTINGS).ram_mb)).toEqual([16384]);
  });

  it("the hex field saves six digits lower-cased with # and restores a short one", async () => {
    const page = await openSettings();
    await tab(page, "Лаунчер").click();
    await page.getByTestId("accent-swatch").click();
    await page.getByTestId("accent-hex").fill("ABCDEF");
    await page.getByTestId("accent-hex").press("Enter");
    await expect.poll(async () => (await lastSaved(page))?.background_accent_color).toBe("#abcdef");
    await page.getByTestId("accent-hex").fill("#12345");
    await page.getByTestId("accent-hex").press("Enter");
    await expect.poll(() => page.getByTestId("accent-hex").inputValue()).toBe("#abcdef");
    await shot(page, "settings-accent");
  });

  it("a backup import keeps only main tabs of its sidebar order and saves its settings whole", async () => {
    const imported = { ...SETTINGS, ui_sounds_enabled: false };
    const page = await openSettings({
      "plugin:dialog|open": ok("/home/u/quarnel-settings.json"),
      import_launcher_settings_backup: ok({ format_version: 1, exported_at_ms: 1, settings: imported, java_settings: JAVA, sidebar_order: ["rooms", "mods"] }),
    });
    await tab(page, "Лаунчер").click();
    await page.getByTestId("backup-import").click();
    await expect.poll(() => page.evaluate(() => localStorage.getItem("sidebar_order"))).toBe('["mods"]');
    await expect.poll(async () => (await lastSaved(page))?.ui_sounds_enabled).toBe(false);
    const sidebar = await page.locator("nav [data-tab]").evaluateAll((els) => els.map((e) => e.getAttribute("data-tab")));
    expect(sidebar.slice(0, 4)).toEqual(["mods", "play", "settings", "modpacks"]);
    expect(await toasts(page)).toContain("Настройки импортированы.");
  });

  it.each([
    ["ru", "Выбрать", "Папка игры не изменена: ", "По умолчанию (папка данных лаунчера)"],
    ["en", "Choose", "The game folder was not changed: ", "Default (launcher data folder)"],
  ])("a refused game folder (%s) is said and the field shows the folder in force", async (language, choose, said, shownAfter) => {
    const refusal = "Нельзя сделать папкой игры /home/u/.local/share: это папка данных лаунчера или папка, в которой она лежит (/home/u/.local/share/Quarnel). Выберите другую папку.";
    const page = await openSettings({ "plugin:dialog|open": ok("/home/u/.local/share"), set_settings: fail(refusal) }, { launcher_language: language });
    await page.getByRole("button", { name: choose, exact: true }).click();
    await expect.poll(() => toasts(page)).toContain(said + refusal);
    await expect.poll(() => page.getByTestId("game-directory").textContent()).toBe(shownAfter);
    expect((await lastSaved(page))?.game_directory).toBe("/home/u/.local/share");
    await shot(page, `settings-game-directory-refused-${language}`);
  });

  it("clearing the cache with a failing size read shows 0 B", async () => {
    const page = await openSettings({ clear_launcher_cache: ok({ keptFiles: 0, keptBytes: 0 }) });
    await tab(page, "Лаунчер").click();
    await expect.poll(() => page.getByTestId("cache-size").textContent()).toContain("МБ");
    await answer(page, "get_launcher_cache_size", fail("no folder"));
    await page.getByTestId("cache-clear").click();
    await expect.poll(() => page.getByTestId("cache-size").textContent()).toBe("Размер: 0 Б");
    expect(await toasts(page)).toContain("Кэш лаунчера очищен.");
  });

  it("a theme that cannot be imported says why", async () => {
    const page = await openSettings({
      "plugin:dialog|open": ok("/home/u/broken-theme.zip"),
      import_theme_zip: fail("ZIP-архив не содержит style.css."),
    });
    await tab(page, "Лаунчер").click();
    await page.getByTestId("launcher.customThemes").getByRole("button", { name: "Импорт ZIP" }).click();
    await expect.poll(() => toasts(page)).toContain("Не удалось импортировать тему: ZIP-архив не содержит style.css.");
  });

  it("a clear that kept the files of running downloads says how many it kept", async () => {
    const page = await openSettings({ clear_launcher_cache: ok({ keptFiles: 2, keptBytes: 2048 }) });
    await tab(page, "Лаунчер").click();
    await page.getByTestId("cache-clear").click();
    await expect.poll(() => toasts(page)).toContain("Кэш лаунчера очищен. Файлы идущих загрузок оставлены: 2 (2 КБ).");
  });
});

describe("java settings panel", () => {
  const openJava = async (overrides: Record<string, unknown> = {}) => {
    const page = await openSettings({ get_system_memory_gb: ok(8), ...overrides });
    await page.getByTestId("settings-subtabs").getByRole("button", { name: "Java" }).click();
    await page.getByTestId("java-settings").waitFor();
    return page;
  };

  it("refuses Xms above Xmx and Xmx above the machine, then saves the edited record", async () => {
    const page = await openJava();
    await page.getByTestId("java-custom-args").check();
    await page.getByTestId("java-xms").fill("4G");
    await page.getByTestId("java-xmx").fill("2G");
    await page.getByTestId("java-save").click();
    await expect.poll(() => page.getByTestId("java-general-error").textContent()).toBe("MIN (Xms) не может быть больше MAX (Xmx).");
    await page.getByTestId("java-xms").fill("1G");
    await page.getByTestId("java-xmx").fill("8G");
    await page.getByTestId("java-save").click();
    await expect.poll(() => page.getByTestId("java-general-error").textContent()).toBe("MAX (Xmx) превышает доступную память. Рекомендуется не больше 6ГБ.");
    await page.getByTestId("java-xmx").fill("2.5G");
    await page.getByTestId("java-save").click();
    await expect.poll(() => page.getByTestId("java-xmx-error").textContent()).toBe("Некорректный формат. Примеры: 2048M, 4G.");
    expect(await calls(page, "set_java_settings")).toHaveLength(0);
    await page.getByTestId("java-xmx").fill("6144M");
    await page.getByTestId("java-save").click();
    await expect.poll(() => calls(page, "set_java_settings")).toEqual([{ settings: { ...JAVA, use_custom_jvm_args: true, xms: "1G", xmx: "6144M" } }]);
    await expect.poll(() => toasts(page)).toContain("Java‑настройки сохранены.");
  });

  it("a path that is no listed runtime shows as its own option, and the check sends it unsaved", async () => {
    const page = await openJava({ validate_java_args: ok({ ok: true, warnings: [], errors: [], output: "openjdk 21" }) });
    await page.getByTestId("java-path").fill("/opt/jdk/bin/java");
    const picker = page.getByTestId("java-runtime-select");
    await expect.poll(() => picker.textContent()).toBe("Свой путь к Java");
    await picker.click();
    expect(await page.getByRole("option", { selected: true }).textContent()).toBe("Свой путь к Java");
    await picker.click();
    await page.getByTestId("java-custom-args").check();
    await page.getByTestId("java-validate").click();
    await expect.poll(() => calls(page, "validate_java_args")).toEqual([{ javaPath: "/opt/jdk/bin/java", args: "" }]);
    expect(await calls(page, "set_java_settings")).toHaveLength(0);
  });

  it("the Java picker also offers every file, and a failed load saves the defaults plus the edit", async () => {
    const page = await openJava({ get_java_settings: fail("broken"), "plugin:dialog|open": ok("/usr/lib/jvm/java-21/bin/java") });
    await expect.poll(() => toasts(page)).toContain("Не удалось загрузить Java‑настройки. Будут использованы значения по умолчанию.");
    await page.getByTestId("java-browse").click();
    await expect.poll(() => page.getByTestId("java-path").inputValue()).toBe("/usr/lib/jvm/java-21/bin/java");
    const [dialog] = await calls(page, "plugin:dialog|open");
    const filters = (dialog.options as { filters: { name: string; extensions: string[] }[] }).filters;
    expect(filters).toEqual([
      { name: "Java", extensions: ["exe", "bat", "cmd", "sh", "bin", "jar"] },
      { name: "Все файлы", extensions: ["*"] },
    ]);
    await page.getByTestId("java-save").click();
    await expect.poll(() => calls(page, "set_java_settings")).toEqual([{ settings: { ...JAVA, java_path: "/usr/lib/jvm/java-21/bin/java" } }]);
  });

  it("with no Mojang runtime installed the runtime dialog ticks all four majors", async () => {
    const page = await openJava({ list_installed_java_runtimes: ok([]), verify_java_runtimes: ok({ is_ok: true, checked_files: 0, missing_files: 0, corrupted_files: 0, runtimes_checked: 0 }) });
    await page.getByTestId("java-verify").click();
    await page.getByTestId("runtime-dialog").waitFor();
    for (const major of [8, 17, 21, 25]) expect(await page.getByTestId(`runtime-major-${major}`).isChecked()).toBe(true);
    await page.getByTestId("runtime-confirm").click();
    await expect.poll(() => calls(page, "verify_java_runtimes")).toEqual([{ majors: [8, 17, 21, 25] }]);
    await expect.poll(() => toasts(page)).toContain("Выбранные Java runtime от Mojang не установлены. Они скачаются при запуске игры или через «Переустановить Java».");
  });
});

describe("versions tab", () => {
  const openVersions = async (overrides: Record<string, unknown> = {}, storage: Record<string, string> = {}) => {
    const page = await openSettings(overrides, storage);
    await tab(page, "Версии").click();
    await page.getByTestId("version-row").first().waitFor();
    return page;
  };
  const row = (page: Page, id: string) => page.locator(`[data-testid="version-row"][data-version="${id}"]`);
  const BROKEN = { is_ok: false, checked_files: 40, missing_files: 0, corrupted_files: 1 };

  it("a check that finds problems asks, repairs and says the files were overwritten", async () => {
    const page = await openVersions({ check_version_files_integrity: ok(BROKEN), install_version: ok(null) });
    await shot(page, "settings-versions");
    await row(page, "1.20.1").getByTestId("version-check").click();
    await expect.poll(() => page.getByTestId("repair-dialog").textContent()).toContain("отсутствует 0, повреждено 1 (проверено 40)");
    await page.getByTestId("repair-confirm").click();
    // The repair asks the install to verify present libraries: a plain install keeps damaged ones.
    await expect.poll(() => calls(page, "install_version")).toEqual([{ versionId: "1.20.1", versionUrl: "http://127.0.0.1:1/1.20.1.json", repair: true }]);
    await expect.poll(() => toasts(page)).toContain("Файлы версии 1.20.1 перезаписаны.");
    expect(await toasts(page)).not.toContain("Версия 1.20.1 успешно установлена.");
  });

  it("with the prompt switched off it repairs at once; a failed repair is not reported as overwritten", async () => {
    const page = await openVersions({ check_version_files_integrity: ok(BROKEN) }, { skip_version_repair_prompt: "1" });
    await hold(page, "install_version");
    await row(page, "1.20.1").getByTestId("version-check").click();
    await expect.poll(() => calls(page, "install_version")).toHaveLength(1);
    expect(await page.getByTestId("repair-dialog").count()).toBe(0);
    await release(page, "install_version", fail("network down"));
    await expect.poll(() => toasts(page)).toContain("Не удалось установить версию 1.20.1.");
    expect(await toasts(page)).not.toContain("Файлы версии 1.20.1 перезаписаны.");
  });

  it("reinstalling a Forge row with a build not installed drops the old loader and takes the mirror's installer", async () => {
    const page = await openVersions({
      ...FORGE_INSTALLED,
      delete_minecraft_installation: ok(null),
      install_forge: ok(null),
    });
    await page.getByTestId("loader-filter").click();
    await page.getByTestId("loader-option-forge").click();
    await row(page, "1.20.1-forge-47.2.0").getByTestId("version-install").click();
    await page.getByTestId("reinstall-build").click();
    await page.getByTestId("reinstall-build-option").filter({ hasText: "47.3.0" }).click();
    await page.getByTestId("reinstall-confirm").click();
    await expect.poll(() => calls(page, "install_forge")).toEqual([
      { versionId: "1.20.1-forge-47.3.0", installerUrl: "https://maven.creeperhost.net/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-installer.jar" },
    ]);
    expect(await calls(page, "delete_minecraft_installation")).toEqual([{ loader: "forge", itemId: "1.20.1-forge-47.2.0", scope: "loader" }]);
  });

  it("deleting a row with nothing installed only warns; a custom version installs locally", async () => {
    const page = await openVersions({
      fetch_versions_for_loader: ok([{ id: "my-pack", version_type: "custom", url: "", release_time: "" }, { id: "1.20.1", version_type: "release", url: "http://127.0.0.1:1/1.20.1.json", release_time: "2023-06-12T00:00:00Z" }]),
      get_version_install_details: ok({ gameVersion: "1.20.1", hasGameFiles: false, hasLoader: false, loaderVersions: [] }),
      install_local_version: ok(null),
    });
    await row(page, "1.20.1").getByTestId("version-delete").click();
    await expect.poll(() => toasts(page)).toContain("Удалить файлы версии Minecraft 1.20.1? Библиотеки в общей папке не затрагиваются.");
    expect(await calls(page, "delete_minecraft_installation")).toHaveLength(0);
    await row(page, "my-pack").getByTestId("version-install").click();
    await expect.poll(() => calls(page, "install_local_version")).toEqual([{ versionId: "my-pack" }]);
  });

  it("a removal that waits for another removal says so in its confirmation, and its cancel ends it", async () => {
    const page = await openVersions({
      get_version_install_details: ok({ gameVersion: "1.20.1", hasGameFiles: true, hasLoader: false, loaderVersions: [] }),
      cancel_download: ok(null),
    });
    await hold(page, "delete_minecraft_installation");
    await row(page, "1.20.1").getByTestId("version-delete").click();
    await page.getByTestId("delete-confirm").click();
    await expect.poll(() => calls(page, "delete_minecraft_installation")).toEqual([{ loader: "vanilla", itemId: "1.20.1", scope: "game", jobId: expect.any(String) }]);
    const { jobId } = (await calls(page, "delete_minecraft_installation"))[0] as { jobId: string };
    const waiting = "Ожидание: версия 1.20.1 сейчас удаляется";
    await emitEvent(page, "job-waiting", { job: "version-removal", subject: "1.20.1", waiting, job_id: jobId });
    await expect.poll(() => page.getByTestId("job-wait").textContent()).toContain(waiting);
    await shot(page, "settings-version-removal-waits");
    await page.getByTestId("job-wait-cancel").click();
    await expect.poll(() => calls(page, "cancel_download")).toEqual([{ jobId }]);
    await emitEvent(page, "job-waiting", { job: "version-removal", subject: "1.20.1", waiting: null, job_id: jobId });
    await release(page, "delete_minecraft_installation", fail("Загрузка отменена пользователем"));
    await expect.poll(() => page.getByTestId("job-wait").count()).toBe(0);
    await expect.poll(() => toasts(page)).toContain("Не удалось удалить: Загрузка отменена пользователем");
  });

  it("changing the loader filter clears a chosen version filter", async () => {
    const page = await openVersions({ fetch_versions_for_loader: ok([{ id: "1.21.1", version_type: "release", url: "u", release_time: "" }]) });
    await page.getByTestId("version-filter").click();
    await page.getByTestId("version-filter-search").fill("1.21");
    await page.getByTestId("version-filter-search").press("Enter");
    await expect.poll(() => page.getByTestId("version-filter").textContent()).toBe("1.21.1");
    await page.getByTestId("loader-filter").click();
    await page.getByTestId("loader-option-fabric").click();
    await expect.poll(() => page.getByTestId("version-filter").textContent()).toBe("Все версии");
  });
});
