// The platform account panel in the accounts screen's dialog, in Chromium against the fake API
// server: sign-up with the e-mail code, the server's errors in the interface's words, Discord
// sign-in by polling, the header's platform name, the notifications tab and logout.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { baseAnswers } from "./fixture";
import { harnessForFile, poll, shot } from "./harness";
import { credentials, onlineSetup, tokensOf } from "./online-fixture";
import { ownApiForFile } from "./own-api";

const harness = harnessForFile();
const api = ownApiForFile();
const unique = () => Math.random().toString(36).slice(2, 8);

async function openPlatform(page: Page) {
  await page.getByTestId("tab-accounts").click();
  await page.getByTestId("account-settings").click();
  await page.getByTestId("settings-tab-platform").click();
  await page.getByTestId("platform-panel").waitFor();
}

const toasts = (page: Page) => page.getByTestId("toast").allTextContents();

describe("the platform account panel", () => {
  it("signs up with an e-mail code and shows the new account", async () => {
    await api.control("/config", { verification_required: true, discord_enabled: true });
    const run = unique();
    const email = `steve${run}@example.test`;
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base) });
    await openPlatform(page);
    await page.getByTestId("platform-mode-signup").click();
    await shot(page, "platform-signup");
    await page.getByTestId("platform-email").fill(email);
    await page.getByTestId("platform-nickname").fill(`Steve${run}`);
    await page.getByTestId("platform-password").fill("password123");
    // Without the consent the box is highlighted and nothing is sent.
    await page.getByTestId("platform-signup-submit").click();
    await poll(() => toasts(page)).toContain("Чтобы создать аккаунт, подтвердите согласие с Политикой конфиденциальности.");
    await page.getByTestId("platform-consent").locator("input").check();
    await page.getByTestId("platform-signup-submit").click();
    await page.getByTestId("platform-code").waitFor();
    await poll(() => page.evaluate(() => document.activeElement?.getAttribute("data-testid"))).toBe("platform-code");
    const code = (await api.state()).codes[email];
    await page.getByTestId("platform-code").fill(`${code.slice(0, 3)}-${code.slice(3)}x`);
    expect(await page.getByTestId("platform-code").inputValue()).toBe(code);
    await shot(page, "platform-code-step");
    await page.getByTestId("platform-code").press("Enter");
    await poll(() => toasts(page)).toContain("Аккаунт создан");
    await poll(() => page.getByTestId("platform-signed-in").textContent()).toContain(`Steve${run}`);
    const stored = await credentials(page);
    expect(stored.access).toMatch(/^ey/);
    expect(await page.evaluate(() => JSON.stringify(Object.entries(localStorage)))).not.toContain(stored.access!);
    await shot(page, "platform-signed-in");
    await page.keyboard.press("Escape");
    await poll(() => page.getByTestId("header-platform-name").textContent()).toContain(`Steve${run}`);
    await poll(() => page.getByTestId("achievement").count()).toBeGreaterThan(0);
    await shot(page, "accounts-signed-in");
  });

  it("shows the server's refusals in the interface's words", async () => {
    await api.control("/config", { verification_required: false });
    const run = unique();
    await api.control("/seed", { users: [{ nickname: `Taken${run}`, email: `taken${run}@example.test` }] });
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base) });
    await openPlatform(page);
    await page.getByTestId("platform-login").fill(`Taken${run}`);
    await page.getByTestId("platform-password").fill("wrong-password");
    await page.getByTestId("platform-login-submit").click();
    await poll(() => toasts(page)).toContain("Неверный логин или пароль.");
    await page.getByTestId("platform-mode-signup").click();
    await page.getByTestId("platform-email").fill(`other${run}@example.test`);
    await page.getByTestId("platform-nickname").fill(`TAKEN${run}`);
    await page.getByTestId("platform-password").fill("password123");
    await page.getByTestId("platform-consent").locator("input").check();
    await page.getByTestId("platform-signup-submit").click();
    await poll(() => toasts(page)).toContain("Этот никнейм уже занят.");
    await api.control("/faults", { method: "POST", path: "/auth/login", status: 429, body: { error: "Rate limit exceeded" } });
    await page.getByTestId("platform-mode-login").click();
    await page.getByTestId("platform-login").fill(`Taken${run}`);
    await page.getByTestId("platform-password").fill("password123");
    await page.getByTestId("platform-login-submit").click();
    await poll(() => toasts(page)).toContain("Слишком много запросов. Подождите немного.");
  });

  it("signs in with Discord by polling until the browser sign-in is done, then logs out", async () => {
    await api.control("/config", { discord_enabled: true });
    const run = unique();
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base) });
    await openPlatform(page);
    await page.getByTestId("platform-discord").click();
    await poll(() => page.evaluate(() => (window as unknown as { __opened: string[] }).__opened.length)).toBe(1);
    expect(await page.evaluate(() => (window as unknown as { __opened: string[] }).__opened[0])).toContain("/discord/authorize?session=");
    await poll(async () => (await api.state()).requests.filter((r) => r.path.startsWith("/auth/discord/poll/")).length).toBeGreaterThan(1);
    await api.control("/discord", { nickname: `Disco${run}` });
    await poll(() => toasts(page)).toContain("Аккаунт создан");
    await poll(() => page.getByTestId("platform-signed-in").textContent()).toContain(`Disco${run}`);
    await page.getByTestId("platform-logout").click();
    await poll(() => toasts(page)).toContain("Вы вышли из аккаунта");
    expect(await credentials(page)).toEqual({ access: null, refresh: null });
  });

  it("lists the signed-in user's notifications and marks them read", async () => {
    const run = unique();
    const me = `Nora${run}`;
    await api.control("/seed", {
      users: [{ nickname: me }],
      notifications: [
        { to: me, type: "friend_accept", payload: { friend_nickname: "Alex" } },
        { to: me, type: "achievement", payload: { code: "first_launch" }, read_at: new Date().toISOString() },
      ],
    });
    const page = await harness.open(baseAnswers(), { setup: onlineSetup(api.base, await tokensOf(api, me)) });
    await page.getByTestId("tab-accounts").click();
    await page.getByTestId("account-settings").click();
    await page.getByTestId("settings-tab-notifications").click();
    const items = page.getByTestId("notification-item");
    await poll(() => items.count()).toBe(2);
    expect(await page.getByTestId("notifications-panel").textContent()).toContain("Непрочитанных: 1");
    expect(await items.allTextContents()).toEqual([expect.stringContaining("Alex принял заявку в друзья"), expect.stringContaining("Достижение: В игру")]);
    await api.control("/notify", { nickname: me, type: "room_invite", payload: { from_nickname: "Bo" } });
    await poll(() => items.count()).toBe(3);
    await shot(page, "notifications");
    await page.getByTestId("notifications-read-all").click();
    await poll(() => page.getByTestId("notifications-panel").textContent()).toContain("Непрочитанных: 0");
  });
});
