// Updates and the news feed in a real browser: the page over the fake bridge, the feed from two
// loopback hosts.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import {calls, emitEvent, harnessForFile, hold, ok, poll, release, shot} from './harness';
import { baseAnswers, SETTINGS } from "./fixture";
import { artwork } from "./feed-art";
import { startFeed } from "./feed-server";

const harness = harnessForFile();
let feed: Awaited<ReturnType<typeof startFeed>>;
beforeAll(async () => {
  feed = await startFeed();
});
afterAll(async () => feed?.close());

const OFFER = { rid: 1, version: "3.2.13", currentVersion: "3.2.12", date: null, body: "Notes", installable: true };
const POPUP = { type: "popup", imageUrl: "art/popup.svg", title: "Quarnel 3.2.13", subtitle: "Быстрее и стабильнее", link: "https://quarnel.test/news/3-2-13" };
const BANNERS = [
  { imageUrl: "art/one.svg", title: "Сервер недели", subtitle: "Заходи и играй", ip: "https://mc.example.net:25565/join", link: "https://quarnel.test/servers" },
  { imageUrl: "art/two.svg", title: "Второй баннер" },
  POPUP,
];

function serveFeed(banners: unknown = BANNERS) {
  for (const host of [feed.feed, feed.mirror]) {
    host.serve("banner.json", JSON.stringify(banners, null, 2));
    host.serve("notifications.json", "[]");
    const art: [string, number][] = [["art/popup.svg", 260], ["art/one.svg", 150], ["art/two.svg", 20], ["2.1.0.png", 300]];
    for (const [name, hue] of art) host.serve(name, artwork(hue, name), "image/svg+xml");
  }
}

async function open(
  overrides: Record<string, unknown> = {},
  settings: Partial<typeof SETTINGS> = {},
  storage: Record<string, string> = {},
  setup?: (context: BrowserContext) => Promise<void>,
): Promise<Page> {
  return harness.open(
    baseAnswers({
      get_settings: ok({ ...SETTINGS, ...settings }),
      "plugin:updater|check": ok(OFFER),
      get_launcher_cache_size: ok(0),
      list_themes: ok([]),
      ...overrides,
    }),
    { endpoints: feed.endpoints, storage, setup },
  );
}

const popup = (page: Page) => page.getByTestId("update-popup");
const badge = (page: Page) => page.getByTestId("version-badge").getAttribute("data-badge");
const openLauncherSettings = async (page: Page) => {
  await page.locator('[data-tab="settings"]').click();
  await page.getByTestId("settings-tabs").getByRole("button", { name: "Лаунчер" }).click();
  await page.getByTestId("launcher.updates").waitFor();
};

describe("update popup", () => {
  it("shows once per version at start, and again on a manual check", async () => {
    serveFeed();
    const page = await open();
    await popup(page).waitFor();
    expect(await page.getByTestId("update-popup-title").textContent()).toBe("Quarnel 3.2.13");
    expect(await page.getByTestId("update-popup-version").textContent()).toBe("Версия 3.2.13");
    expect(await badge(page)).toBe("outdated");
    expect(await page.getByTestId("version-badge").getAttribute("title")).toBe("Доступна новая версия: 3.2.13");
    await page.getByTestId("update-popup-image").evaluate((img: HTMLImageElement) => img.decode());
    await shot(page, "update-popup");
    await page.getByTestId("update-popup-changes").click();
    await poll(() => calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://quarnel.test/news/3-2-13" }]);
    await page.mouse.click(10, 700);
    await poll(() => popup(page).count()).toBe(0);

    // A reload keeps the version it was shown for (and the badge, for the session).
    await page.reload();
    await poll(async () => (await calls(page, "plugin:updater|check")).length).toBe(1);
    expect(await badge(page)).toBe("outdated");
    expect(await popup(page).count()).toBe(0);
    await openLauncherSettings(page);
    await page.getByTestId("update-check").click();
    await popup(page).waitFor();
  });

  it("a check by hand with nothing new says so and the badge turns green", async () => {
    serveFeed();
    const page = await open({ "plugin:updater|check": ok(null) }, { check_updates_on_start: false });
    await page.getByTestId("version-badge").waitFor();
    expect(await badge(page)).toBe("unknown");
    await openLauncherSettings(page);
    await page.getByTestId("update-check").click();
    await poll(() => page.getByTestId("update-status").textContent()).toBe("Лаунчер обновлён");
    expect(await badge(page)).toBe("latest");
    await poll(() => page.getByTestId("toast").allTextContents()).toContain("У вас актуальная версия. Обновлений не найдено.");
    await shot(page, "updates-block-up-to-date");
  });

  it("previews the popup with Shift held, the built-in artwork when the feed has none", async () => {
    serveFeed(BANNERS.slice(0, 2));
    const page = await open({}, { check_updates_on_start: false });
    await openLauncherSettings(page);
    await page.getByTestId("update-check").click({ modifiers: ["Shift"] });
    await popup(page).waitFor();
    expect(await page.getByTestId("update-popup-title").textContent()).toBe("Обновление");
    expect(await page.getByTestId("update-popup-image").getAttribute("src")).toBe(`${feed.feed.base}/2.1.0.png`);
    expect(await calls(page, "plugin:updater|check")).toEqual([]);
  });

  it("downloads with progress held below 100, installs and restarts", async () => {
    serveFeed();
    const page = await open({ "plugin:updater|install": ok(null), "plugin:process|restart": ok(null) }, { check_updates_on_start: false });
    await openLauncherSettings(page);
    await page.getByTestId("update-check").click();
    await popup(page).waitFor();
    await page.keyboard.press("Escape");
    await hold(page, "plugin:updater|download");
    await page.getByTestId("update-install").click();
    await poll(() => calls(page, "plugin:updater|download")).toEqual([{ rid: 1 }]);
    await emitEvent(page, "updater://download-progress", { rid: 1, event: "Started", data: { contentLength: 2000 } });
    await emitEvent(page, "updater://download-progress", { rid: 1, event: "Progress", data: { chunkLength: 1000 } });
    await poll(() => page.getByTestId("update-status").textContent()).toBe("Загрузка обновления... 50%");
    // Another offer's progress is not this download's.
    await emitEvent(page, "updater://download-progress", { rid: 7, event: "Progress", data: { chunkLength: 1000 } });
    await emitEvent(page, "updater://download-progress", { rid: 1, event: "Progress", data: { chunkLength: 1000 } });
    await poll(() => page.getByTestId("update-status").textContent()).toBe("Загрузка обновления... 99%");
    await shot(page, "updates-block-downloading");
    await release(page, "plugin:updater|download", ok(null));
    await poll(() => calls(page, "plugin:process|restart")).toHaveLength(1);
    expect(await calls(page, "plugin:updater|install")).toEqual([{ rid: 1 }]);
  });

  it("where the program cannot replace itself, offers the download page", async () => {
    serveFeed([]);
    const page = await open({ "plugin:updater|check": ok({ ...OFFER, installable: false, downloadPage: "https://github.test/releases/latest" }) }, { check_updates_on_start: false });
    await openLauncherSettings(page);
    await page.getByTestId("update-check").click();
    await page.getByTestId("update-system-installed").waitFor();
    expect(await page.getByTestId("update-install").count()).toBe(0);
    await shot(page, "updates-block-system-installed");
    await page.getByTestId("update-download-page").click();
    await poll(() => calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://github.test/releases/latest" }]);
    expect(await calls(page, "plugin:updater|download")).toEqual([]);
  });
});

describe("news banners", () => {
  it("shows the feed's banners, launches to a banner's server and opens its link", async () => {
    serveFeed();
    // Without the console the play screen has room for the banner whole (with it, the banner
    // gives way to the console's lines).
    const page = await open({ list_installed_versions: ok(["1.21.1"]), launch_game: ok({ launch_id: 1 }) }, { check_updates_on_start: false, show_console_on_launch: false });
    await poll(() => page.getByTestId("banner-title").textContent()).toBe("Сервер недели");
    await page.getByTestId("banner-slide").locator("img").evaluate((img: HTMLImageElement) => img.decode());
    await shot(page, "play-banner");
    await page.getByTestId("banner-play").click();
    await poll(() => calls(page, "launch_game")).toEqual([{ versionId: "1.21.1", versionUrl: "http://127.0.0.1:1/1.21.1.json", serverAddress: "mc.example.net:25565", jobId: expect.any(String) }]);
    await page.getByTestId("banner-link").click();
    await poll(() => calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://quarnel.test/servers" }]);
  });

  it("turns to the next banner in one change of style, and runs nothing between turns", async () => {
    serveFeed();
    const asked = () => feed.feed.requests("art/one.svg") + feed.feed.requests("art/two.svg");
    const before = asked();
    const art = () => asked() - before;
    // The page's clock stands still but for the steps the test makes.
    const page = await open({}, { check_updates_on_start: false, animations_disabled: false }, {}, async (context) => {
      await context.clock.install();
      await context.clock.pauseAt(Date.now() + 1_000);
    });
    await poll(() => page.getByTestId("banner-title").textContent()).toBe("Сервер недели");
    await poll(art).toBe(2);
    const first = await page.getByTestId("banner-slide").elementHandle();
    // What happens in the panel from now on: changes of its document, and the animations and
    // transitions that start in it.
    await page.getByTestId("banner-panel").evaluate((panel) => {
      const seen: string[] = ((window as unknown as { __seen: string[] }).__seen = []);
      new MutationObserver((records) => records.forEach((r) => seen.push(r.type === "attributes" ? `@${r.attributeName}` : r.type))).observe(panel, {
        subtree: true,
        childList: true,
        attributes: true,
        characterData: true,
      });
      panel.addEventListener("animationstart", (e) => seen.push(`animation ${(e as AnimationEvent).animationName}`));
      panel.addEventListener("transitionrun", (e) => seen.push(`transition ${(e as TransitionEvent).propertyName}`));
    });
    const seen = () => page.evaluate(() => [...(window as unknown as { __seen: string[] }).__seen]);
    const forget = () => page.evaluate(() => void (window as unknown as { __seen: string[] }).__seen.splice(0));
    await page.clock.runFor(14_900);
    expect(await seen()).toEqual([]);

    await page.clock.runFor(200);
    expect(await page.getByTestId("banner-title").textContent()).toBe("Второй баннер");
    // The slides stay: which one is shown moves (and with it the test ids), nothing is made anew,
    // nothing moves, and no picture is asked for again.
    const turn = await seen();
    expect(turn.length).toBeGreaterThan(0);
    expect(turn.filter((e) => !e.startsWith("@"))).toEqual([]);
    expect(await page.getByTestId("banner-panel").evaluate((panel) => panel.getAnimations({ subtree: true }).length)).toBe(0);
    expect(await first!.evaluate((el) => el.isConnected && !el.hasAttribute("data-shown"))).toBe(true);
    expect(art()).toBe(2);
    await forget();
    await page.clock.runFor(14_000);
    expect(await seen()).toEqual([]);
    await page.clock.runFor(1_000);
    expect(await page.getByTestId("banner-title").textContent()).toBe("Сервер недели");
    expect(await first!.evaluate((el) => el.hasAttribute("data-shown"))).toBe(true);
  });

  it("turns to the mirror when the raw source stalls, and shows the failure when both fail", async () => {
    serveFeed();
    feed.feed.serve("banner.json", "stall");
    const before = feed.mirror.requests("banner.json");
    const page = await open({}, { check_updates_on_start: false, show_console_on_launch: false });
    await poll(() => page.getByTestId("banner-title").textContent()).toBe("Сервер недели");
    expect(feed.mirror.requests("banner.json")).toBe(before + 1);

    feed.mirror.serve("banner.json", { status: 503 });
    const failing = await open({}, { check_updates_on_start: false, show_console_on_launch: false });
    await failing.getByTestId("banner-failed").waitFor();
    await shot(failing, "play-banner-failed");
  });

  it("shows the feed's announcements as toasts, its colour only when it is #RRGGBB", async () => {
    serveFeed();
    for (const host of [feed.feed, feed.mirror])
      host.serve("notifications.json", `[{"text-msg": "<b>Техработы</b> в 22:00", "color-msg": "#1D4ED8"}, {"textMsg": "Фон", "colorMsg": "url(http://127.0.0.1:9/x)"},]`);
    const page = await open({}, { check_updates_on_start: false, notify_new_message: false });
    const toast = page.getByTestId("toast").filter({ hasText: "Техработы" });
    await toast.waitFor();
    expect(await toast.textContent()).toBe("<b>Техработы</b> в 22:00");
    expect(await toast.evaluate((el) => el.style.background)).toContain("rgba(29, 78, 216");
    const plain = page.getByTestId("toast").filter({ hasText: "Фон" });
    expect(await plain.evaluate((el) => el.getAttribute("style"))).toBeNull();
  });
});

describe("social prompt", () => {
  it("invites on the sixth launch at most, and opens the community chat", async () => {
    serveFeed();
    const page = await open({}, { check_updates_on_start: false });
    await page.getByTestId("version-badge").waitFor();
    expect(await page.getByTestId("social-prompt").count()).toBe(0);
    // The sixth start, with the draw below 0.22 and then below 0.5: the chat prompt.
    await page.evaluate(() => {
      localStorage.setItem("quarnelapp:socialPromptLaunches", "5");
      localStorage.removeItem("quarnelapp:socialPromptLastShownAt");
    });
    await page.addInitScript(() => (Math.random = () => 0.1));
    await page.reload();
    const prompt = page.getByTestId("social-prompt");
    await prompt.waitFor();
    expect(await prompt.getAttribute("data-kind")).toBe("chat");
    expect(await page.evaluate(() => localStorage.getItem("quarnelapp:socialPromptLaunches"))).toBe("0");
    await shot(page, "social-prompt");
    await prompt.getByRole("button", { name: "Вступить" }).click();
    await poll(() => calls(page, "plugin:opener|open_url")).toEqual([{ url: "https://discord.gg/quarnel" }]);
    await poll(() => prompt.count()).toBe(0);
  });
});
