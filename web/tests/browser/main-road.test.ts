// The page in a real browser with a fake bridge: the main road from the play screen.
import { describe, expect, it } from "vitest";
import { answer, calls, emitEvent, fail, harnessForFile, hold, ok, release, shot } from "./harness";
import { baseAnswers, PROFILES } from "./fixture";
import type { Page } from "playwright-core";

const harness = harnessForFile();

const primary = (page: Page) => page.getByTestId("primary-action");

describe("play screen", () => {
  it("shows Russian texts, the recent instances by last play and the installed state", async () => {
    const page = await harness.open(baseAnswers({ get_profiles: ok(PROFILES) }));
    await expect.poll(() => primary(page).textContent()).toBe("Установить");
    // The instances come in an answer of their own.
    await expect.poll(() => page.getByTestId("recent-card").locator("span.truncate.font-semibold").allTextContents()).toEqual(["Survival Plus", "Create Above", "Old Times"]);
    await expect.poll(() => page.getByTestId("recent-card").first().textContent()).toContain("2ч 1м");
    await page.getByTestId("version-picker").click();
    await page.getByTestId("version-row").filter({ hasText: "1.20.1" }).click();
    await expect.poll(() => primary(page).textContent()).toBe("ИГРАТЬ");
    await shot(page, "play-idle");
    // The choice is remembered per loader while no instance is selected.
    expect(await page.evaluate(() => localStorage.getItem("selected_version_id_vanilla"))).toBe("1.20.1");
  });

  it("follows a stored English language and aligns the settings with it", async () => {
    const page = await harness.open(baseAnswers(), { storage: { launcher_language: "en" } });
    await expect.poll(() => primary(page).textContent()).toBe("Install");
    const saves = await calls(page, "set_settings");
    expect(saves.map((a) => (a.settings as { interface_language: string }).interface_language)).toContain("en");
  });
});

describe("install", () => {
  it("installs with progress, pauses, resumes from the last percent and ends playable", async () => {
    const page = await harness.open(baseAnswers());
    await expect.poll(() => primary(page).textContent()).toBe("Установить");
    await hold(page, "install_version");
    await primary(page).click();
    await expect.poll(() => calls(page, "install_version")).toEqual([{ versionId: "1.21.1", versionUrl: "http://127.0.0.1:1/1.21.1.json", jobId: expect.any(String) }]);
    const { jobId } = (await calls(page, "install_version"))[0] as { jobId: string };
    await expect.poll(() => page.getByTestId("install-percent").textContent()).toBe("Подготовка файлов...");
    // A wait for another process's hold is said under the bar and on the job until figures go on.
    const waiting = "Ожидание: версия 1.21.1 сейчас удаляется";
    await emitEvent(page, "download-progress", { version_id: "1.21.1", downloaded: 0, total: 0, percent: 0, waiting });
    await emitEvent(page, "game-console-line", { line: `[Vanilla] ${waiting}`, source: "stdout" });
    await expect.poll(() => page.getByTestId("install-waiting").textContent()).toBe(waiting);
    await expect.poll(() => page.getByTestId("job-waiting").textContent()).toBe(waiting);
    await expect.poll(() => page.getByTestId("console-lines").textContent()).toContain(waiting);
    await shot(page, "play-install-waiting");
    await emitEvent(page, "download-progress", { version_id: "1.21.1", downloaded: 42, total: 100, percent: 42 });
    await expect.poll(() => page.getByTestId("install-percent").textContent()).toBe("42%");
    expect(await page.getByTestId("install-waiting").count()).toBe(0);
    expect(await page.getByTestId("job-waiting").count()).toBe(0);
    await expect.poll(() => page.getByTestId("job").textContent()).toContain("42%");
    await emitEvent(page, "game-console-line", { line: "[Vanilla] Downloading libraries", source: "stdout" });
    await expect.poll(() => page.getByTestId("console-lines").textContent()).toContain("[Vanilla] Downloading libraries");
    await shot(page, "play-installing");

    // The press shows at once that the install is pausing, until the install reports it stopped;
    // the pause ends the install's own job alone.
    await page.getByRole("button", { name: "Пауза" }).click();
    await expect.poll(() => page.getByTestId("install-pause").textContent()).toBe("Приостановка…");
    expect(await page.getByTestId("install-pause").isDisabled()).toBe(true);
    await expect.poll(() => calls(page, "cancel_download")).toEqual([{ jobId }]);
    await shot(page, "play-install-pausing");
    await release(page, "install_version", fail("Загрузка отменена"));
    await expect.poll(() => page.getByRole("button", { name: "Продолжить" }).count()).toBe(1);
    await expect.poll(() => page.getByTestId("job").textContent()).toContain("пауза");
    // The cancellation that a pause causes is not reported as a failure.
    expect(await page.getByTestId("toast").filter({ hasText: "Ошибка установки" }).count()).toBe(0);

    await hold(page, "install_version");
    await page.getByRole("button", { name: "Продолжить" }).click();
    await expect.poll(() => calls(page, "install_version")).toHaveLength(2);
    await expect.poll(() => page.getByTestId("job").textContent()).toContain("42%");
    await release(page, "install_version", ok(null));
    await expect.poll(() => primary(page).textContent()).toBe("ИГРАТЬ");
    expect(await page.getByTestId("job").count()).toBe(0);
    await expect.poll(() => page.getByTestId("toast").filter({ hasText: "Загрузка завершена!" }).count()).toBe(1);
  });

  it("reports a failed install and a cancel made while paused does not silence the next failure", async () => {
    const page = await harness.open(baseAnswers());
    await expect.poll(() => primary(page).textContent()).toBe("Установить");
    await hold(page, "install_version");
    await primary(page).click();
    await expect.poll(() => calls(page, "install_version")).toHaveLength(1);
    await page.getByRole("button", { name: "Пауза" }).click();
    await expect.poll(() => calls(page, "cancel_download")).toHaveLength(1);
    await release(page, "install_version", fail("Загрузка отменена"));
    // The cancel is made while paused, once the install has ended on its pause.
    await expect.poll(() => page.getByRole("button", { name: "Продолжить" }).count()).toBe(1);
    await page.getByRole("button", { name: "Отменить" }).click();
    await expect.poll(() => primary(page).textContent()).toBe("Установить");
    await answer(page, "install_version", fail("disk full"));
    await primary(page).click();
    await expect.poll(() => page.getByTestId("toast").filter({ hasText: "Ошибка установки: disk full" }).count()).toBe(1);
  });
});

describe("launch", () => {
  it("launches, shows console lines, and classifies an early failing exit", async () => {
    const page = await harness.open(baseAnswers({ launch_game: ok({ launch_id: 1 }), get_selected_profile: ok(PROFILES[0]), get_profiles: ok(PROFILES) }));
    await expect.poll(() => primary(page).textContent()).toBe("ИГРАТЬ");
    await primary(page).click();
    await expect.poll(() => calls(page, "launch_game")).toEqual([{ versionId: "1.20.1", versionUrl: "http://127.0.0.1:1/1.20.1.json", jobId: expect.any(String) }]);
    expect(await calls(page, "set_profile")).toEqual([{ nickname: "Alex" }]);
    await expect.poll(() => primary(page).textContent()).toBe("ОСТАНОВИТЬ");
    await emitEvent(page, "game-console-line", { line: "[12:00:00] [main/INFO]: chatter", source: "stdout" });
    await emitEvent(page, "game-console-line", { line: "Exception in thread main", source: "stderr" });
    await expect.poll(() => page.getByTestId("console-lines").textContent()).toContain("Exception in thread main");
    expect(await page.getByTestId("console-lines").textContent()).not.toContain("chatter");
    await expect.poll(() => page.getByTestId("instance-pill").textContent()).toContain("Survival Plus");
    await shot(page, "play-running");
    await emitEvent(page, "game-process-exited", { exit_code: 1, launch_id: 1 });
    await expect.poll(() => page.getByTestId("toast").filter({ hasText: "(код 1)" }).count()).toBe(1);
    await expect.poll(() => page.getByTestId("console-status").getAttribute("data-status")).toBe("crashed");
    await expect.poll(() => primary(page).textContent()).toBe("ИГРАТЬ");
  });

  it("does not send a blank nickname before the identity is known", async () => {
    const page = await harness.open(baseAnswers({ get_profile: fail("no profile"), launch_game: ok({ launch_id: 1 }) }));
    await page.getByTestId("version-picker").click();
    await page.getByTestId("version-row").filter({ hasText: "1.20.1" }).click();
    await primary(page).click();
    await expect.poll(() => calls(page, "launch_game")).toHaveLength(1);
    expect(await calls(page, "set_profile")).toEqual([]);
  });
});

describe("title bar and tabs", () => {
  it("switches and adds accounts from the account menu", async () => {
    const page = await harness.open(baseAnswers({ switch_launcher_account: ok(null), add_launcher_account: ok(null) }));
    await page.getByTestId("account-switcher").click();
    await expect.poll(() => page.getByTestId("account-menu").textContent()).toContain("Офлайн · активен");
    await shot(page, "account-menu");
    await page.getByTestId("account-menu").getByText("Notch").click();
    await expect.poll(() => calls(page, "switch_launcher_account")).toEqual([{ accountId: "la_2" }]);
    await expect.poll(() => page.getByTestId("toast").filter({ hasText: "Активный аккаунт изменён." }).count()).toBe(1);
    // The menu closes once the accounts have been read again after the switch.
    await expect.poll(() => page.getByTestId("account-menu").count()).toBe(0);
    await page.getByTestId("account-switcher").click();
    await page.getByText("Добавить аккаунт").click();
    await expect.poll(() => calls(page, "add_launcher_account")).toEqual([{ nickname: "Player3" }]);
  });

  it("launches a pinned instance and unpins it from its context menu", async () => {
    const page = await harness.open(
      baseAnswers({ get_profiles: ok(PROFILES), set_selected_profile: ok(null), launch_game: ok({ launch_id: 1 }) }),
      { storage: { modpacks_sidebar_pins: JSON.stringify(["p3", "gone"]) } },
    );
    const pin = page.locator("nav").getByRole("button", { name: "Old Times" });
    await pin.click();
    await expect.poll(() => calls(page, "launch_game")).toEqual([{ versionId: "1.12.2", versionUrl: null, jobId: expect.any(String) }]);
    expect(await calls(page, "set_selected_profile")).toEqual([{ id: "p3" }]);
    // Pins whose instance is gone were dropped once the list loaded.
    expect(await page.evaluate(() => localStorage.getItem("modpacks_sidebar_pins"))).toBe('["p3"]');
    await pin.click({ button: "right" });
    await page.getByRole("menuitem", { name: "Информация о сборке" }).click();
    const dialog = page.getByRole("dialog");
    await expect.poll(() => dialog.textContent()).toContain("Версия игры1.12.2");
    expect(await dialog.textContent()).toContain("0 мин. 0 сек.");
    await page.keyboard.press("Escape");
    await expect.poll(() => dialog.count()).toBe(0);
    await pin.click({ button: "right" });
    await page.getByRole("menuitem", { name: "Открепить от сайдбара" }).click();
    await expect.poll(() => page.locator("nav").getByRole("button", { name: "Old Times" }).count()).toBe(0);
  });

  it("shows the empty state under the title of a tab that comes later", async () => {
    const page = await harness.open(baseAnswers());
    await page.getByTestId("tab-rooms").click();
    await expect.poll(() => page.getByTestId("screen-rooms").textContent()).toContain("Комнаты");
    expect(await page.getByTestId("empty-state").count()).toBe(1);
  });
});
