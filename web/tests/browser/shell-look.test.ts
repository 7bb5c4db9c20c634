// The main window's frame in a real browser with the fake bridge: the split view dragged out of
// the sidebar with its divider and panes, shortcuts in a pane, the user theme, the background,
// Discord presence and the seasonal decoration.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { calls, harnessForFile, ok, poll, shot } from "./harness";
import { baseAnswers, PROFILES, SETTINGS, VERSIONS } from "./fixture";
import { instanceAnswers } from "./instances-fixture";

const harness = harnessForFile();

const SPLIT = { ...SETTINGS, split_view_enabled: true };
const storedLayout = (page: Page) => page.evaluate(() => JSON.parse(localStorage.getItem("tab_split_layout_v1") ?? "null"));
const activeTab = (page: Page) => page.locator("[aria-current=page]").getAttribute("data-testid");

// A press on a sidebar tab, a move past the drag threshold and a release at (x, y).
async function dragTab(page: Page, tab: string, x: number, y: number, check?: () => Promise<void>): Promise<void> {
  const box = (await page.getByTestId(`tab-${tab}`).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 30, box.y + box.height / 2, { steps: 3 });
  await page.mouse.move(x, y, { steps: 5 });
  await check?.();
  await page.mouse.up();
}

describe("split view", () => {
  it("drags settings to the left of play, moves the divider, focuses a pane, and closes one", async () => {
    const page = await harness.open(instanceAnswers({ get_settings: ok(SPLIT) }));
    await poll(() => page.getByTestId("split-hint").isVisible()).toBe(true);
    expect(await page.getByTestId("tab-mods").getAttribute("class")).toContain("sidebar-icon-splittable");
    await dragTab(page, "settings", 200, 360, async () => {
      await poll(() => page.locator(".tab-split-zone-active").getAttribute("data-zone")).toBe("left");
      await poll(() => page.getByTestId("tab-drag-ghost").isVisible()).toBe(true);
      await shot(page, "split-dragging");
    });
    await poll(() => storedLayout(page)).toEqual({ direction: "horizontal", primary: "settings", secondary: "play", focused: "primary", ratio: 0.5 });
    await page.getByTestId("split-pane-secondary").getByTestId("screen-play").waitFor();
    expect(await activeTab(page)).toBe("tab-settings");
    expect(await page.getByTestId("tab-play").getAttribute("class")).toContain("sidebar-icon-split-pane");
    expect(await page.getByTestId("split-drop-overlay").count()).toBe(0);

    // The divider: 100 px to the right of a 50 % split.
    const bar = (await page.getByTestId("split-divider").boundingBox())!;
    const main = (await page.getByTestId("split-main").boundingBox())!;
    await page.mouse.move(bar.x + 2, bar.y + 200);
    await page.mouse.down();
    await page.mouse.move(bar.x + 102, bar.y + 200, { steps: 4 });
    await page.mouse.up();
    const ratio = 0.5 + 100 / main.width;
    await poll(async () => (await storedLayout(page)).ratio).toBeCloseTo(ratio, 2);
    expect(await page.getByTestId("split-divider").getAttribute("aria-valuenow")).toBe(String(Math.round(ratio * 100)));
    await shot(page, "split-view");

    // A press in the unfocused pane focuses it; a sidebar click on a third tab takes its place.
    await page.getByTestId("split-pane-secondary").click({ position: { x: 300, y: 300 } });
    await poll(() => activeTab(page)).toBe("tab-play");
    await page.getByTestId("tab-modpacks").click();
    await poll(() => storedLayout(page)).toMatchObject({ primary: "settings", secondary: "modpacks", focused: "secondary" });
    // Ctrl+N reaches the instances screen in its pane.
    await page.getByTestId("split-pane-secondary").getByTestId("instance-list").waitFor();
    await page.keyboard.press("Control+n");
    await poll(() => page.getByTestId("screen-modpacks").getAttribute("data-view")).toBe("create");

    await page.getByTestId("split-close-secondary").click();
    await poll(() => storedLayout(page)).toBeNull();
    await poll(() => activeTab(page)).toBe("tab-settings");
    expect(await page.getByTestId("split-main").count()).toBe(0);
  });

  it("a press that moves 8 px or less is a click; a narrow window hides the split behind a banner and widening brings it back", async () => {
    const stored = { direction: "vertical", primary: "mods", secondary: "play", focused: "secondary", ratio: 0.3 };
    const page = await harness.open(baseAnswers({ get_settings: ok(SPLIT), get_profiles: ok(PROFILES) }), { storage: { tab_split_layout_v1: JSON.stringify(stored) } });
    await page.getByTestId("split-main").waitFor();
    expect(await activeTab(page)).toBe("tab-play");
    const box = (await page.getByTestId("tab-settings").boundingBox())!;
    await page.mouse.move(box.x + 10, box.y + 10);
    await page.mouse.down();
    await page.mouse.move(box.x + 18, box.y + 18);
    await page.mouse.up();
    // A click: settings takes the focused pane's place.
    await poll(() => storedLayout(page)).toEqual({ ...stored, secondary: "settings" });
    await page.setViewportSize({ width: 900, height: 720 });
    await poll(() => page.getByTestId("split-narrow-banner").isVisible()).toBe(true);
    expect(await page.getByTestId("split-main").count()).toBe(0);
    await shot(page, "split-narrow");
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.getByTestId("split-main").waitFor();
    expect(await storedLayout(page)).toEqual({ ...stored, secondary: "settings" });
  });
});

describe("in a pane", () => {
  it.each([
    ["a side-by-side split", { direction: "horizontal", primary: "mods", secondary: "play", focused: "secondary", ratio: 0.5 }, true],
    ["the lower 70 % of a stacked split", { direction: "vertical", primary: "mods", secondary: "play", focused: "secondary", ratio: 0.3 }, false],
    ["the lower 22 % of a stacked split", { direction: "vertical", primary: "mods", secondary: "play", focused: "secondary", ratio: 0.78 }, false],
  ])("in %s the play banner keeps to 7rem to the lesser of 220 px and 42 percent of the pane, or gives way, and Play stays in the pane", async (_name, layout, shown) => {
    const page = await harness.open(baseAnswers({ get_settings: ok({ ...SPLIT, show_console_on_launch: false }) }), { storage: { tab_split_layout_v1: JSON.stringify(layout) } });
    const pane = page.getByTestId("split-pane-secondary");
    await pane.getByTestId("primary-action").waitFor();
    const fill = pane.locator(".tab-pane-fill");
    const paneHeight = await fill.evaluate((el) => {
      const style = getComputedStyle(el);
      return el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    });
    const banner = pane.getByTestId("banner-panel");
    await poll(() => banner.isVisible()).toBe(shown);
    if (shown) {
      const height = (await banner.boundingBox())!.height;
      expect(height).toBeGreaterThanOrEqual(112 - 0.5);
      expect(height).toBeLessThanOrEqual(Math.min(220, 0.42 * paneHeight) + 0.5);
    }
    const play = (await pane.getByTestId("primary-action").boundingBox())!;
    const box = (await fill.boundingBox())!;
    expect(play.y + play.height).toBeLessThanOrEqual(box.y + box.height + 0.5);
  });
});

describe("tab switch", () => {
  it("shows a spinner while the settings screen's bundle loads, and the sidebar answers at once", async () => {
    let letThrough = () => {};
    const held = new Promise<void>((resolve) => (letThrough = resolve));
    const page = await harness.open(baseAnswers(), {
      setup: async (context) => {
        await context.route(/\/assets\/SettingsScreen-[^/]*\.js$/, async (route) => {
          await held;
          await route.continue();
        });
      },
    });
    await page.getByTestId("tab-settings").click();
    await page.getByTestId("screen-loading").waitFor();
    expect(await activeTab(page)).toBe("tab-settings");
    expect(await page.getByTestId("screen-settings").count()).toBe(0);
    letThrough();
    await page.getByTestId("screen-settings").waitFor();
    expect(await page.getByTestId("screen-loading").count()).toBe(0);
  });
});

describe("sidebar", () => {
  it("the active tab's indicator takes the accent colour", async () => {
    const page = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, background_accent_color: "#7c3aed" }) }));
    const indicator = page.getByTestId("sidebar-indicator");
    await poll(() => indicator.evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
    expect(await indicator.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(124, 58, 237)");
  });
});

describe("window look", () => {
  it("draws the text in the bundled interface font and asks nothing of the network for it", async () => {
    const outside: string[] = [];
    const page = await harness.open(baseAnswers(), {
      setup: async (context) => {
        context.on("request", (r) => void (!r.url().startsWith("http://127.0.0.1") && outside.push(r.url())));
      },
    });
    await page.getByTestId("screen-play").waitFor();
    await poll(() => page.evaluate(() => document.fonts.ready.then(() => [...document.fonts].some((f) => f.family.includes("Inter") && f.status === "loaded")))).toBe(true);
    expect(await page.evaluate(() => getComputedStyle(document.body).fontFamily)).toMatch(/^"Inter Variable"/);
    expect(await page.evaluate(() => document.fonts.check('600 16px "Inter Variable"', "Игра"))).toBe(true);
    expect(outside).toEqual([]);
  });

  it("draws every layer above the page opaque where no blur is drawn", async () => {
    const page = await harness.open(baseAnswers({ get_profiles: ok(PROFILES) }));
    expect(await page.evaluate(() => document.documentElement.classList.contains("launcher-linux"))).toBe(true);
    const alpha = (selector: string) =>
      page.locator(selector).first().evaluate((e) => {
        const m = /rgba?\(([^)]+)\)/.exec(getComputedStyle(e).backgroundColor);
        const parts = m ? m[1].split(",").map(Number) : [];
        return parts.length === 4 ? parts[3] : 1;
      });
    await page.getByTestId("account-switcher").click();
    await page.getByTestId("account-menu").waitFor();
    expect(await alpha("[data-testid=account-menu]")).toBe(1);
    await page.getByTestId("version-picker").click();
    expect(await alpha(".dropdown-pop")).toBe(1);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "О лаунчере" }).click();
    await page.getByRole("dialog").waitFor();
    expect(await alpha("[role=dialog]")).toBe(1);
    // The panels of the page itself keep their tint.
    expect(await alpha(".glass-panel")).toBeLessThan(1);
  });

  it("cuts a long picker label with an ellipsis and shows it whole in the page's tooltip, which goes with the pointer", async () => {
    const long = "1.21.1-forge-52.0.28-rc-nightly-build";
    const page = await harness.open(baseAnswers({ fetch_versions_for_loader: ok([{ id: long, version_type: "release", url: null, release_time: "" }, ...VERSIONS]) }));
    const label = page.getByTestId("version-picker").locator("[data-tip-overflow]");
    await poll(() => label.textContent()).toBe(long);
    expect(await label.evaluate((e) => [getComputedStyle(e).textOverflow, e.scrollWidth > e.clientWidth])).toEqual(["ellipsis", true]);
    await label.hover();
    await poll(() => page.getByTestId("tooltip").getAttribute("data-text")).toBe(long);
    expect(await page.getByTestId("tooltip").isVisible()).toBe(true);
    await shot(page, "tooltip-cut-label");
    await page.mouse.move(5, 400);
    await poll(() => page.getByTestId("tooltip").isVisible()).toBe(false);
    // A label that fits has no tooltip; a titled control does.
    await page.getByTestId("loader-picker").hover();
    await page.getByRole("button", { name: "О лаунчере" }).hover();
    await poll(() => page.getByTestId("tooltip").getAttribute("data-text")).toBe("О лаунчере");
    // The page changing under a still pointer takes the tooltip away.
    await page.evaluate(() => document.querySelector("[aria-label=\"О лаунчере\"]")?.remove());
    await poll(() => page.getByTestId("tooltip").isVisible()).toBe(false);
  });
});

describe("look", () => {
  it("injects the theme with its folder's references rewritten, leaving those that climb out or are remote", async () => {
    const css = [
      ".glass-panel { background: rgba(76, 29, 149, 0.55) !important; border-color: #a78bfa !important; }",
      ".glass-panel { background-image: url(img/panel.png) !important; }",
      ".a { background: url('../../outside.png'); }",
      ".b { background: url(https://example.test/x.png); }",
    ].join("\n");
    const page = await harness.open(
      baseAnswers({
        get_settings: ok({ ...SETTINGS, custom_theme_id: "violet" }),
        get_theme_css: ok(css),
        get_theme_dir: ok("/home/u/.local/share/Quarnel/themes/violet"),
        get_profiles: ok(PROFILES),
      }),
    );
    const text = () => page.evaluate(() => document.getElementById("custom-theme-style")?.textContent ?? null);
    await poll(text).toContain("asset://localhost/");
    const applied = (await text())!;
    expect(applied).toContain(`url("asset://localhost/${encodeURIComponent("/home/u/.local/share/Quarnel/themes/violet/img/panel.png")}")`);
    expect(applied).toContain("url('../../outside.png')");
    expect(applied).toContain("url(https://example.test/x.png)");
    expect(await calls(page, "get_theme_css")).toEqual([{ themeId: "violet" }]);
    await shot(page, "theme-violet");
  });

  it("a theme that cannot be read leaves no style element", async () => {
    const page = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, custom_theme_id: "gone" }), get_theme_css: { ok: false, error: "Файл стилей темы «gone» не найден." } }));
    await poll(() => calls(page, "get_theme_css")).toHaveLength(1);
    await page.getByTestId("screen-play").waitFor();
    expect(await page.evaluate(() => document.getElementById("custom-theme-style"))).toBeNull();
  });

  it("shows a still background from its data address, blurred once into a copy; a GIF path is shown as an image without a native read", async () => {
    const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    const page = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, background_image_url: "/home/u/.local/share/Quarnel/background.png" }), get_background_data_uri: ok(png) }));
    await poll(() => page.getByTestId("background-image").getAttribute("data-source")).toBe(png);
    // Blurred once into a copy of its own: no filter left to run at each repaint.
    await poll(() => page.getByTestId("background-image").getAttribute("data-blurred")).toBe("copy");
    const shown = await page.getByTestId("background-image").evaluate((e) => ({ image: (e as HTMLElement).style.backgroundImage, filter: (e as HTMLElement).style.filter }));
    expect(shown).toEqual({ image: expect.stringMatching(/^url\("blob:/), filter: "" });
    await shot(page, "background-still");

    const gif = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, background_image_url: "/home/u/Pictures/Anim.GIF?v=1", background_blur_enabled: false }) }));
    await poll(() => gif.getByTestId("background-image").getAttribute("src")).toBe(`asset://localhost/${encodeURIComponent("/home/u/Pictures/Anim.GIF?v=1")}`);
    expect(await calls(gif, "get_background_data_uri")).toEqual([]);
  });

  it("tells Discord the tab and the open instance, and only clears while presence is off", async () => {
    const page = await harness.open(instanceAnswers({ discord_presence_update: ok(null), discord_presence_clear: ok(null) }));
    await poll(async () => (await calls(page, "discord_presence_update")).at(-1)).toEqual({ details: "В главном меню", state: null, tab: "play" });
    await page.getByTestId("tab-modpacks").click();
    await poll(async () => (await calls(page, "discord_presence_update")).at(-1)).toEqual({ details: "Выбирает профиль", state: null, tab: "modpacks" });

    const off = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, discord_rpc_enabled: false }), discord_presence_update: ok(null), discord_presence_clear: ok(null) }));
    await off.getByTestId("screen-play").waitFor();
    await off.getByTestId("tab-mods").click();
    await poll(async () => (await calls(off, "discord_presence_clear")).length).toBeGreaterThanOrEqual(2);
    // Before the settings arrived the fallback said on; since then only clears.
    const all = await off.evaluate(() => (window as unknown as { __fake: { calls: { cmd: string }[] } }).__fake.calls.map((c) => c.cmd).filter((c) => c.startsWith("discord_")));
    expect(all.slice(all.indexOf("discord_presence_clear"))).not.toContain("discord_presence_update");
  });

  it("draws an instance's icon blurred behind its recent card, and nothing for one without an icon", async () => {
    const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
    const page = await harness.open(baseAnswers({ get_profiles: ok(PROFILES), get_profile_icon_data_uri: ok(png) }));
    await poll(() => page.getByTestId("recent-card").first().getByTestId("instance-backdrop").getAttribute("src")).toBe(png);
    const plain = await harness.open(baseAnswers({ get_profiles: ok(PROFILES), get_profile_icon_data_uri: ok(null) }));
    await plain.getByTestId("recent-card").first().waitFor();
    await poll(() => calls(plain, "get_profile_icon_data_uri")).toHaveLength(2 * Math.min(4, PROFILES.length));
    expect(await plain.getByTestId("instance-backdrop").count()).toBe(0);
  });

  it("shows the autumn decoration on 1 November and not when decorations are off", async () => {
    const at = (time: string) => ({ setup: (context: import("playwright-core").BrowserContext) => context.clock.setFixedTime(new Date(time)) });
    const page = await harness.open(baseAnswers({ get_profiles: ok(PROFILES) }), at("2025-11-01T20:00:00"));
    await page.getByTestId("halloween-decor").waitFor();
    await shot(page, "seasonal-decoration");
    const after = await harness.open(baseAnswers(), at("2025-11-02T09:00:00"));
    await after.getByTestId("screen-play").waitFor();
    expect(await after.getByTestId("halloween-decor").count()).toBe(0);
    const off = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, thematic_decorations_disabled: true }) }), at("2025-10-15T09:00:00"));
    await off.getByTestId("screen-play").waitFor();
    expect(await off.getByTestId("halloween-decor").count()).toBe(0);
  });
});
