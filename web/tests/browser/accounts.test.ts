// The accounts screen in a real browser with software WebGL and a fake bridge.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { BLUE_SKIN, MC_UUID, MICROSOFT_PROFILE, microsoftAnswers, OFFLINE_LIST, openAccounts, toasts } from "./accounts-fixture";
import { baseAnswers, SETTINGS } from "./fixture";
import { answer, answerAfter, calls, emitEvent, fail, harnessForFile, hold, ok, poll, release, shot } from "./harness";

const harness = harnessForFile();

const rows = (page: Page) => page.getByTestId("account-row");
const viewerMode = (page: Page) => page.getByTestId("skin-viewer").getAttribute("data-mode");

describe("saved accounts", () => {
  it("adds, switches, and removes after confirming; the view follows the native side", async () => {
    const page = await harness.open(baseAnswers({ add_launcher_account: ok(null), switch_launcher_account: ok(null), remove_launcher_account: ok(null) }));
    await openAccounts(page);
    await poll(() => rows(page).count()).toBe(2);
    await poll(() => viewerMode(page)).toBe("model");
    await shot(page, "accounts-offline");

    const three = [...OFFLINE_LIST.map((a) => ({ ...a, is_active: false })), { id: "la_3", label: "Player3", kind: "offline", is_active: true }];
    await answerAfter(page, "add_launcher_account", "list_launcher_accounts", ok(three));
    await answerAfter(page, "add_launcher_account", "get_profile", ok({ nickname: "Player3" }));
    await page.getByTestId("add-account").click();
    await poll(() => calls(page, "add_launcher_account")).toEqual([{ nickname: "Player3" }]);
    await poll(() => page.getByTestId("nickname-shown").textContent()).toBe("Player3");
    await poll(() => toasts(page)).toContain("Создан новый аккаунт и выбран.");

    await rows(page).filter({ hasText: "Alex" }).click();
    await poll(() => calls(page, "switch_launcher_account")).toEqual([{ accountId: "la_1" }]);
    // The active row does not switch to itself.
    await rows(page).filter({ hasText: "Player3" }).click();
    expect(await calls(page, "switch_launcher_account")).toHaveLength(1);

    await answerAfter(page, "remove_launcher_account", "list_launcher_accounts", ok([]));
    await answerAfter(page, "remove_launcher_account", "get_profile", ok({ nickname: "" }));
    await rows(page).filter({ hasText: "Notch" }).getByTestId("remove-account").click();
    await page.getByRole("dialog").getByText("Удалить этот аккаунт из списка?").waitFor();
    await page.getByRole("dialog").getByRole("button", { name: "Отмена" }).click();
    expect(await calls(page, "remove_launcher_account")).toEqual([]);
    await rows(page).filter({ hasText: "Notch" }).getByTestId("remove-account").click();
    await page.getByTestId("remove-account-confirm").click();
    await poll(() => calls(page, "remove_launcher_account")).toEqual([{ accountId: "la_2" }]);
    await page.getByTestId("accounts-empty").waitFor();
    await poll(() => page.getByTestId("nickname-shown").textContent()).toBe("Игрок");
    await shot(page, "accounts-empty");
  });

  it("a failed switch shows the native message", async () => {
    const page = await harness.open(baseAnswers({ switch_launcher_account: fail("Аккаунт не найден") }));
    await openAccounts(page);
    await rows(page).filter({ hasText: "Notch" }).click();
    await poll(() => toasts(page)).toContain("Аккаунт не найден");
  });
});

describe("nickname", () => {
  it("edits in place: Escape restores and keeps the name, Enter saves the trimmed name; leaving the tab saves it", async () => {
    const page = await harness.open(baseAnswers());
    await openAccounts(page);
    const saved = async () => (await calls(page, "set_profile")).map((a) => a.nickname);
    await page.getByTestId("nickname-edit").click();
    await page.getByTestId("nickname-input").fill("Oops");
    await page.getByTestId("nickname-input").press("Escape");
    await poll(() => page.getByTestId("nickname-shown").textContent()).toBe("Alex");
    // Typing may have been autosaved on a slow machine; the name the account keeps is the old one.
    expect((await saved()).at(-1) ?? "Alex").toBe("Alex");
    await page.getByTestId("nickname-edit").click();
    // The saved name is the account's, as the native side answers from then on.
    await answerAfter(page, "set_profile", "get_profile", ok({ nickname: "Steve", ely_username: null, ely_uuid: null, mc_uuid: null, mc_username: null }));
    await answerAfter(page, "set_profile", "list_launcher_accounts", ok([{ ...OFFLINE_LIST[0], label: "Steve" }, ...OFFLINE_LIST.slice(1)]));
    await page.getByTestId("nickname-input").fill("  Steve ");
    await page.getByTestId("nickname-input").press("Enter");
    await poll(() => toasts(page)).toContain("Изменения сохранены!");
    // The list and the title bar's switcher show the new name at once.
    await poll(() => page.getByTestId("account-row").first().textContent()).toContain("Steve");
    await poll(() => page.getByTestId("account-switcher").textContent()).toContain("Steve");
    const afterEnter = await saved();
    expect(afterEnter.at(-1)).toBe("Steve");
    await page.getByTestId("tab-play").click();
    await poll(() => saved()).toEqual([...afterEnter, "Steve"]);
  });

  it("is not editable for a signed-in account, whose service name is shown", async () => {
    const page = await harness.open(microsoftAnswers());
    await openAccounts(page);
    await poll(() => page.getByTestId("nickname-shown").textContent()).toBe("Notch");
    expect(await page.getByTestId("nickname-edit").count()).toBe(0);
  });
});

describe("sign-ins", () => {
  it("Ely.by: the address box while it waits, both buttons held, then the signed-in identity", async () => {
    const page = await harness.open(baseAnswers({ start_ely_oauth: ok("https://ely.test/oauth2/v1?client_id=quarnel4&state=abc"), "plugin:opener|open_url": ok(null) }));
    await openAccounts(page);
    await page.getByTestId("ely-button").click();
    await page.getByTestId("ely-sign-in-box").getByText("https://ely.test/oauth2/v1?client_id=quarnel4&state=abc").waitFor();
    expect(await page.getByTestId("ely-sign-in-box").textContent()).toContain("Если страница в браузере бесконечно грузится:");
    await poll(() => calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://ely.test/oauth2/v1?client_id=quarnel4&state=abc" }]);
    expect(await page.getByTestId("ms-button").isDisabled()).toBe(true);
    expect(await page.getByTestId("ely-button").isDisabled()).toBe(true);
    await answer(page, "list_launcher_accounts", ok([{ id: "la_1", label: "Ann", kind: "ely", is_active: true }]));
    await emitEvent(page, "ely-login-complete", { nickname: "Alex", ely_username: "Ann", ely_uuid: "e-1", has_ely_access_token: true });
    await poll(() => page.getByTestId("nickname-shown").textContent()).toBe("Ann");
    expect(await page.getByTestId("ely-sign-in-box").count()).toBe(0);
    expect(await page.getByTestId("ely-button").getAttribute("title")).toBe("Выйти из Ely.by");
  });

  it("Ely.by: the failure says so in the page's words with the event's text beneath, and the buttons come back", async () => {
    const page = await harness.open(baseAnswers({ start_ely_oauth: ok("https://ely.test/x"), "plugin:opener|open_url": ok(null) }));
    await openAccounts(page);
    await page.getByTestId("ely-button").click();
    await page.getByTestId("ely-sign-in-box").waitFor();
    await emitEvent(page, "ely-login-failed", "Таймаут");
    await poll(() => toasts(page)).toContainEqual(expect.stringMatching(/^Не удалось войти через Ely\.by\.\s*Таймаут$/));
    await poll(() => page.getByTestId("ms-button").isDisabled()).toBe(false);
  });

  it("Microsoft: the address under the header with the interface language, the completion reloads; a closed browser says so", async () => {
    const page = await harness.open(baseAnswers({ start_ms_oauth: ok("https://login.test/oauth20_authorize.srf?state=s"), "plugin:opener|open_url": fail("no browser") }));
    await openAccounts(page);
    await page.getByTestId("ms-button").click();
    await poll(() => toasts(page)).toContain("Не удалось открыть браузер для входа через Microsoft.");
    await poll(() => page.getByTestId("ms-button").isDisabled()).toBe(false);

    await answer(page, "plugin:opener|open_url", ok(null));
    await page.getByTestId("ms-button").click();
    await page.getByTestId("ms-sign-in-box").getByText("https://login.test/oauth20_authorize.srf?state=s").waitFor();
    expect(await calls(page, "start_ms_oauth")).toEqual([{ language: "ru" }, { language: "ru" }]);
    expect(await page.getByTestId("ms-sign-in-box").textContent()).toContain("Войти через Microsoft");
    await answer(page, "get_profile", ok(MICROSOFT_PROFILE));
    await answer(page, "list_launcher_accounts", ok([{ id: "la_1", label: "Notch", kind: "microsoft", is_active: true }]));
    await emitEvent(page, "ms-login-complete", MICROSOFT_PROFILE);
    await poll(() => toasts(page)).toContain("Вход через Microsoft выполнен.");
    await poll(() => page.getByTestId("ms-button").getAttribute("title")).toBe("Выйти из Microsoft");
    expect(await page.getByTestId("ms-sign-in-box").count()).toBe(0);
  });
});

describe("skin tools of a Microsoft account", () => {
  it.each([
    ["ru", "Слишком много запросов, попробуйте позже."],
    ["en", "Too many requests, try again later."],
  ])("in %s a name lookup turned away for too many requests says to try again later", async (language, shown) => {
    const page = await harness.open(
      microsoftAnswers({
        get_settings: ok({ ...SETTINGS, interface_language: language }),
        apply_mc_skin_by_username: fail("Too many requests to look up 'Busy': try again later"),
      }),
    );
    await openAccounts(page);
    await page.getByTestId("tool-username").click();
    await page.getByTestId("skin-username").fill("Busy");
    await page.getByTestId("skin-username").press("Enter");
    await poll(() => page.getByTestId("tool-error").textContent()).toBe(shown);
    await shot(page, `accounts-microsoft-username-busy-${language}`);
  });

  it("chooses a cape, copies a skin by name, uploads through the dialog and picks from the library", async () => {
    const page = await harness.open(
      microsoftAnswers({
        set_mc_active_cape: ok([
          { id: "c1", alias: "Migrator", url: "http://textures.test/c1.png", state: "ACTIVE" },
          { id: "c2", alias: "Vanilla", url: "http://textures.test/c2.png", state: "INACTIVE" },
        ]),
        apply_mc_skin_by_username: ok(null),
        "plugin:dialog|open": ok("/home/u/skins/thin.png"),
        upload_mc_skin: fail("Файл скина не является PNG"),
        set_mc_active_skin: ok(BLUE_SKIN),
      }),
    );
    await openAccounts(page);
    await poll(() => viewerMode(page)).toBe("model");
    await poll(() => calls(page, "get_mc_skin")).toEqual([{ uuid: MC_UUID }]);

    await page.getByTestId("cape-button").click();
    await poll(() => page.getByTestId("cape-option").count()).toBe(3);
    await hold(page, "set_mc_active_cape");
    await page.getByTestId("cape-option").filter({ hasText: "Migrator" }).click();
    await poll(() => page.getByTestId("cape-option").first().isDisabled()).toBe(true);
    await release(page, "set_mc_active_cape", ok([{ id: "c1", alias: "Migrator", url: "http://textures.test/c1.png", state: "ACTIVE" }]));
    await poll(() => calls(page, "set_mc_active_cape")).toEqual([{ capeId: "c1" }]);
    await page.getByTestId("cape-dot").waitFor();
    await shot(page, "accounts-microsoft-cape");
    await page.getByTestId("cape-option").first().click();
    await poll(() => calls(page, "set_mc_active_cape")).toEqual([{ capeId: "c1" }, { capeId: null }]);

    await page.getByTestId("tool-username").click();
    expect(await page.getByTestId("cape-popover").count()).toBe(0);
    await page.getByTestId("skin-username").fill("  nobody ");
    await page.getByTestId("skin-username").press("Enter");
    await poll(() => page.getByTestId("tool-error").textContent()).toBe("Игрок не найден.");
    expect(await calls(page, "apply_mc_skin_by_username")).toEqual([{ username: "nobody" }]);
    await shot(page, "accounts-microsoft-username");

    await page.getByTestId("tool-upload").click();
    await page.getByRole("radio", { name: "Slim" }).click();
    await page.getByTestId("skin-pick").click();
    await poll(() => page.getByTestId("skin-file").textContent()).toBe("thin.png");
    const dialog = (await calls(page, "plugin:dialog|open"))[0] as { options: unknown };
    expect(dialog.options).toEqual({ multiple: false, filters: [{ name: "PNG skin", extensions: ["png"] }] });
    await page.getByTestId("skin-upload").click();
    await poll(() => page.getByTestId("tool-error").textContent()).toBe("Файл скина не является PNG");
    expect(await calls(page, "upload_mc_skin")).toEqual([{ filePath: "/home/u/skins/thin.png", variant: "slim" }]);
    await shot(page, "accounts-microsoft-upload");

    await page.getByTestId("tool-library").click();
    await poll(() => page.getByTestId("library-skin").count()).toBe(2);
    await shot(page, "accounts-microsoft-library");
    const listed = (await calls(page, "list_mc_skins")).length;
    await page.getByTestId("library-skin").filter({ hasText: "Thin" }).click();
    await poll(() => calls(page, "set_mc_active_skin")).toEqual([{ skinId: "s2" }]);
    await poll(async () => (await calls(page, "list_mc_skins")).length).toBe(listed + 1);

    // Escape closes the pop-up, a press outside the tools too.
    await page.keyboard.press("Escape");
    await poll(() => page.getByTestId("tool-popover").count()).toBe(0);
    expect(await viewerMode(page)).toBe("model");
  });

  it("an offline account has no tools", async () => {
    const page = await harness.open(baseAnswers());
    await openAccounts(page);
    await poll(() => viewerMode(page)).toBe("model");
    expect(await page.getByTestId("cape-button").count()).toBe(0);
    expect(await page.getByTestId("tool-username").count()).toBe(0);
  });
});

// Counts the objects each WebGL context holds, created less deleted, by kind.
function countGlObjects() {
  const live: Record<string, number> = {};
  const gone = new WeakSet<object>();
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype] as unknown as Record<string, (...a: unknown[]) => unknown>[]) {
    for (const kind of ["Program", "Shader", "Buffer", "Texture", "Framebuffer", "Renderbuffer", "VertexArray"]) {
      const create = proto[`create${kind}`];
      const remove = proto[`delete${kind}`];
      if (!create || !remove) continue;
      live[kind] = 0;
      proto[`create${kind}`] = function (this: unknown, ...args: unknown[]) {
        const made = create.apply(this, args);
        if (made) live[kind] += 1;
        return made;
      };
      proto[`delete${kind}`] = function (this: unknown, made: unknown) {
        if (made && typeof made === "object" && !gone.has(made)) {
          gone.add(made);
          live[kind] -= 1;
        }
        return remove.call(this, made);
      };
    }
  }
  (window as unknown as { __glLive: Record<string, number> }).__glLive = live;
}

// Counts the draw calls of every WebGL context.
function countDraws() {
  const w = window as unknown as { __draws: number };
  w.__draws = 0;
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype] as unknown as Record<string, (...a: unknown[]) => unknown>[]) {
    for (const name of ["drawArrays", "drawElements"]) {
      const draw = proto[name];
      proto[name] = function (this: unknown, ...args: unknown[]) {
        w.__draws += 1;
        return draw.apply(this, args);
      };
    }
  }
}

describe("the viewer's frames", () => {
  it("draws the skin it is given and then nothing while the screen is left alone", async () => {
    const page = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, animations_disabled: false }) }), {
      setup: async (context) => {
        await context.addInitScript(countDraws);
        await context.clock.install();
      },
    });
    const draws = () => page.evaluate(() => (window as unknown as { __draws: number }).__draws);
    await openAccounts(page);
    await poll(() => page.getByTestId("skin-viewer").getAttribute("data-skin")).toBe("shown");
    await page.clock.runFor(1_000);
    const shown = await draws();
    expect(shown).toBeGreaterThan(0);
    // The page's clock moves on by the viewer's idle spell and more, with no pointer near it.
    await page.clock.runFor(12_000);
    expect(await draws()).toBe(shown);
  });
});

describe("the viewer's context", () => {
  it("is left with nothing the viewer made once a viewer kept after its screen closed is torn down", async () => {
    const page = await harness.open(baseAnswers(), { setup: async (context) => void (await context.addInitScript(countGlObjects)) });
    const live = () => page.evaluate(() => (window as unknown as { __glLive: Record<string, number> }).__glLive);
    await openAccounts(page);
    await poll(() => viewerMode(page)).toBe("model");
    await poll(() => page.getByTestId("skin-viewer").getAttribute("data-skin")).toBe("shown");
    expect((await live()).Program).toBeGreaterThan(0);
    await page.clock.install();
    await page.getByTestId("tab-play").click();
    await page.getByTestId("screen-accounts").waitFor({ state: "detached" });
    // A viewer left is kept a while for the next one, then torn down.
    await page.clock.runFor(16_000);
    // The renderer's four placeholder textures, one per target, are never deleted: they go with
    // the context it loses on the way out.
    await poll(live).toEqual({ Program: 0, Shader: 0, Buffer: 0, Texture: 4, Framebuffer: 0, Renderbuffer: 0, VertexArray: 0 });
  });
});
