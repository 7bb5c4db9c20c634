// The first start in a real browser with the fake bridge: onboarding's six steps with a sign-in
// and three imports whose second fails, then the product tour over the shell and its replay.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { calls, emitEvent, fail, harnessForFile, hold, ok, poll, release, releaseOne, shot } from "./harness";
import { baseAnswers, PROFILES, SETTINGS } from "./fixture";
import { importable } from "../importable";

const harness = harnessForFile();

const FRESH = { ...SETTINGS, onboarding_completed: false };

const found = importable;
const INSTANCES = [found("prism_launcher", "/p/A", "Alpha"), found("prism_launcher", "/p/B", "Beta"), found("prism_launcher", "/p/C", "Gamma")];

const step = (page: Page) => page.getByTestId("onboarding").getAttribute("data-step");
const tourStep = (page: Page) => page.getByTestId("product-tour").getAttribute("data-step");

async function toAccountChoice(page: Page): Promise<void> {
  await page.getByTestId("onboarding-start").click();
  await page.getByTestId("onboarding-next").click();
  await poll(() => step(page)).toBe("account-select");
}

describe("onboarding", () => {
  it("walks the steps: English at once, an Ely.by sign-in by password with its one-time code, three imports with the second failing, then the tour", async () => {
    const page = await harness.open(
      baseAnswers({
        get_settings: ok(FRESH),
        list_importable_instances: ok([]),
        default_external_launcher_path: ok("/home/u/.local/share/PrismLauncher"),
        import_selected_external_instance: ok({}),
      }),
    );
    await poll(() => step(page)).toBe("welcome");
    expect(await page.getByTestId("onboarding-progress").textContent()).toBe("Шаг 1 из 6");
    await shot(page, "onboarding-1-welcome");
    await page.getByTestId("onboarding-start").click();
    await poll(() => step(page)).toBe("language");
    await page.getByTestId("onboarding-language-en").click();
    await poll(() => page.getByTestId("onboarding-next").textContent()).toBe("Next");
    expect(await page.evaluate(() => localStorage.getItem("launcher_language"))).toBe("en");
    await poll(async () => (await calls(page, "set_settings")).map((c) => (c.settings as { interface_language: string }).interface_language)).toContain("en");
    await shot(page, "onboarding-2-language");
    await page.getByTestId("onboarding-next").click();
    await poll(() => step(page)).toBe("account-select");
    await shot(page, "onboarding-3-account");

    // Ely.by by password: the typed password never becomes an attribute of the page.
    await page.getByTestId("onboarding-choose-ely").click();
    await page.getByTestId("ely-login").fill("  steve ");
    await page.getByTestId("ely-password").pressSequentially("hunter2");
    expect(await page.getByTestId("ely-password").getAttribute("value")).toBeNull();
    expect(await page.evaluate(() => document.documentElement.outerHTML.includes("hunter2"))).toBe(false);
    await hold(page, "ely_login_with_password");
    await page.getByTestId("ely-submit").click();
    await poll(() => calls(page, "ely_login_with_password")).toEqual([{ username: "steve", password: "hunter2", totpToken: null }]);
    await shot(page, "onboarding-4-ely");
    // The account wants its one-time code: the step asks for it instead of showing the native word.
    await release(page, "ely_login_with_password", fail("ELYBY_2FA_REQUIRED"));
    await poll(() => page.getByTestId("ely-code").isVisible()).toBe(true);
    expect(await page.getByTestId("ely-code-hint").textContent()).toBe("This account has two-factor protection: enter the code from your authenticator app.");
    expect(await page.getByTestId("onboarding-error").count()).toBe(0);
    expect(await page.getByTestId("ely-submit").isDisabled()).toBe(true);
    await page.getByTestId("ely-code").pressSequentially("123456");
    expect(await page.evaluate(() => document.documentElement.outerHTML.includes("123456"))).toBe(false);
    await shot(page, "onboarding-4-ely-code");
    // Another login hides the code; asked for it again, the field comes back empty and the
    // button waits for a new code.
    await page.getByTestId("ely-login").fill("alex");
    await poll(() => page.getByTestId("ely-code").count()).toBe(0);
    await page.getByTestId("ely-login").fill("steve");
    await hold(page, "ely_login_with_password");
    await page.getByTestId("ely-submit").click();
    await poll(async () => (await calls(page, "ely_login_with_password")).at(-1)).toEqual({ username: "steve", password: "hunter2", totpToken: null });
    await release(page, "ely_login_with_password", fail("ELYBY_2FA_REQUIRED"));
    await poll(() => page.getByTestId("ely-code").isVisible()).toBe(true);
    expect(await page.getByTestId("ely-submit").isDisabled()).toBe(true);
    await page.getByTestId("ely-code").pressSequentially("123456");
    await hold(page, "ely_login_with_password");
    await page.getByTestId("ely-submit").click();
    await poll(async () => (await calls(page, "ely_login_with_password")).at(-1)).toEqual({ username: "steve", password: "hunter2", totpToken: "123456" });
    await page.evaluate(() => {
      const w = window as unknown as { __fake: { answer(c: string, r: unknown): void } };
      w.__fake.answer("list_importable_instances", { ok: true, value: [] });
    });
    await release(page, "ely_login_with_password", ok(null));
    await poll(() => page.getByTestId("onboarding-success").textContent()).toBe("Signed in successfully!");
    await poll(() => step(page)).toBe("import-migration");
    // The identity was read again after the sign-in.
    expect((await calls(page, "get_profile")).length).toBeGreaterThanOrEqual(2);

    // The automatic scan asked every launcher and found nothing.
    await poll(() => calls(page, "list_importable_instances")).toHaveLength(5);
    await poll(() => page.getByTestId("import-empty").isVisible()).toBe(true);
    await page.getByTestId("import-launcher").click();
    await page.getByTestId("import-launcher-prism_launcher").click();
    await poll(() => page.getByTestId("import-path").inputValue()).toBe("/home/u/.local/share/PrismLauncher");
    await page.evaluate((list) => {
      const w = window as unknown as { __fake: { answer(c: string, r: unknown): void; answerAfter(t: string, c: string, r: unknown): void } };
      w.__fake.answer("list_importable_instances", { ok: true, value: list });
    }, INSTANCES);
    await page.getByTestId("import-scan").click();
    await poll(() => page.getByTestId("import-row").count()).toBe(3);
    await poll(() => page.getByTestId("import-run").textContent()).toBe("Import · 3");
    await shot(page, "onboarding-5-import");

    await hold(page, "import_selected_external_instance");
    await page.getByTestId("import-run").click();
    await poll(() => page.getByTestId("import-progress").textContent()).toBe("1/3 · Alpha");
    await releaseOne(page, "import_selected_external_instance", ok({ id: "a" }));
    await poll(() => page.getByTestId("import-progress").textContent()).toBe("2/3 · Beta");
    await releaseOne(page, "import_selected_external_instance", fail("Не удалось скопировать файл: нет места"));
    // The page's words lead, the native reason beneath them.
    await poll(() => page.getByTestId("onboarding-error").getByTestId("message-detail").textContent()).toBe("Не удалось скопировать файл: нет места");
    expect(await page.getByTestId("onboarding-error").textContent()).toMatch(/^Could not import the instance/);
    const imported = await calls(page, "import_selected_external_instance");
    expect(imported.map((c) => c.displayName)).toEqual(["Alpha", "Beta"]);
    expect(imported[0]).toEqual({ launcherType: "prism_launcher", basePath: "/home/u/.local/share/PrismLauncher", instancePath: "/p/A", displayName: "Alpha", loader: "fabric", gameVersion: "1.20.1", iconPath: null });
    expect(await page.getByTestId("import-run").textContent()).toBe("Import · 2");
    expect(await step(page)).toBe("import-migration");
    await shot(page, "onboarding-5-import-failed");

    await page.getByTestId("import-next").click();
    await poll(() => step(page)).toBe("finish");
    await shot(page, "onboarding-6-finish");
    await page.getByTestId("onboarding-finish").click();

    // The shell with the tour; the settings learn that onboarding is done.
    await poll(() => tourStep(page)).toBe("welcome");
    expect(await page.evaluate(() => localStorage.getItem("quarnelapp:onboarding_completed"))).toBe("1");
    await poll(async () => (await calls(page, "set_settings")).some((c) => (c.settings as { onboarding_completed: boolean }).onboarding_completed)).toBe(true);
    await page.getByTestId("tour-next").click();
    await poll(() => page.getByTestId("product-tour").getAttribute("data-positioned")).toBe("true");
    expect(await tourStep(page)).toBe("sidebar");
    await shot(page, "tour-2-sidebar");
    // The card stands to the right of the sidebar and off the highlight.
    const [highlight, card] = await Promise.all([page.getByTestId("tour-highlight").boundingBox(), page.getByTestId("tour-card").boundingBox()]);
    expect(card!.x).toBeGreaterThanOrEqual(highlight!.x + highlight!.width + 20 - 1);
    // The next step's element is drawn only after the tour first looked for it (a page timer set
    // after the step's own wait, and longer, has run): the card is placed once it shows.
    await page.evaluate(() => document.querySelector<HTMLElement>("[data-tour-id=tour-launch-controls]")!.style.setProperty("display", "none"));
    await page.getByTestId("tour-next").click();
    await poll(() => tourStep(page)).toBe("launch-controls");
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    expect(await page.getByTestId("product-tour").getAttribute("data-positioned")).toBe("false");
    await page.evaluate(() => document.querySelector<HTMLElement>("[data-tour-id=tour-launch-controls]")!.style.removeProperty("display"));
    await poll(() => page.getByTestId("product-tour").getAttribute("data-positioned")).toBe("true");
    await shot(page, "tour-3-launch-controls");
    await page.getByTestId("tour-skip").click();
    await poll(() => page.getByTestId("product-tour").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("quarnelapp:product_tour_completed"))).toBe("1");

    // Replay from the help dialog starts at step 1 on the play tab.
    await page.getByRole("button", { name: "About Launcher" }).click();
    await page.getByTestId("tour-replay").click();
    await poll(() => tourStep(page)).toBe("welcome");
    expect(await page.getByTestId("tab-play").getAttribute("aria-current")).toBe("page");
  });

  it("a Microsoft sign-in waits for its event, shows the address, and back ends the wait", async () => {
    const page = await harness.open(baseAnswers({ get_settings: ok(FRESH), start_ms_oauth: ok("https://login.test/oauth20_authorize.srf?x=1"), "plugin:opener|open_url": ok(null) }));
    await toAccountChoice(page);
    await page.getByTestId("onboarding-choose-microsoft").click();
    await page.getByTestId("ms-login").click();
    await poll(() => page.getByTestId("ms-url").textContent()).toBe("https://login.test/oauth20_authorize.srf?x=1");
    expect(await calls(page, "start_ms_oauth")).toEqual([{ language: "ru" }]);
    expect(await calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://login.test/oauth20_authorize.srf?x=1" }]);
    await shot(page, "onboarding-4-microsoft");
    // Back ends the wait: a completion arriving afterwards finds no listener.
    await page.getByTestId("onboarding-back").click();
    await poll(() => step(page)).toBe("account-select");
    await emitEvent(page, "ms-login-complete", { has_ms_id_token: true });
    await page.getByTestId("onboarding-choose-microsoft").click();
    expect(await page.getByTestId("ms-login").textContent()).toBe("Продолжить с Microsoft");
    expect(await page.getByTestId("onboarding-success").count()).toBe(0);
    await page.getByTestId("ms-login").click();
    await poll(() => calls(page, "start_ms_oauth")).toHaveLength(2);
    await page.getByTestId("ms-url").waitFor();
    await emitEvent(page, "ms-login-complete", { has_ms_id_token: true });
    await poll(() => page.getByTestId("onboarding-success").textContent()).toBe("Вход через Microsoft выполнен!");
    await poll(() => step(page)).toBe("import-migration");
  });

  it("an Ely.by browser sign-in shows the failure event's text", async () => {
    const page = await harness.open(baseAnswers({ get_settings: ok(FRESH), start_ely_oauth: ok("https://ely.test/oauth"), "plugin:opener|open_url": ok(null) }));
    await toAccountChoice(page);
    await page.getByTestId("onboarding-choose-ely").click();
    await page.getByTestId("ely-oauth").click();
    await poll(() => calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://ely.test/oauth" }]);
    await emitEvent(page, "ely-login-failed", "Ely.by отклонил вход");
    await poll(() => page.getByTestId("onboarding-error").textContent()).toBe("Ely.by отклонил вход");
    expect(await page.getByTestId("ely-oauth").isDisabled()).toBe(false);
  });

  it("with onboarding done in the settings there is no onboarding and no tour", async () => {
    const page = await harness.open(baseAnswers({ get_profiles: ok(PROFILES) }));
    await page.getByTestId("screen-play").waitFor();
    expect(await page.getByTestId("onboarding").count()).toBe(0);
    expect(await page.getByTestId("product-tour").count()).toBe(0);
  });
});
