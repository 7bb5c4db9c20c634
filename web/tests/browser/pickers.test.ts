// The page's own drop-down lists in a real browser: chosen from the keyboard alone, closed by
// Escape without closing the dialog around them; and the settings screen's controls drawn by the
// page's rules, none left to the desktop theme.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { calls, harnessForFile, ok, poll } from "./harness";
import { baseAnswers, FORGE_INSTALLED } from "./fixture";

const harness = harnessForFile();

const JAVA = { use_custom_jvm_args: false, java_path: null, xms: null, xmx: null, jvm_args: null, preset: "balanced", prefer_ipv6_network: false };
const RUNTIME = { path: "/data/runtimes/java-runtime-gamma/bin/java", version: "Java 17", source: "Mojang runtime" };

async function openSettings(overrides: Record<string, unknown> = {}): Promise<Page> {
  const page = await harness.open(
    baseAnswers({
      get_java_settings: ok(JAVA),
      set_java_settings: ok(null),
      list_installed_java_runtimes: ok([RUNTIME]),
      get_system_memory_gb: ok(8),
      list_installed_fabric_game_versions: ok([]),
      list_installed_quilt_game_versions: ok([]),
      ...overrides,
    }),
  );
  await page.locator('[data-tab="settings"]').click();
  await page.getByTestId("screen-settings").waitFor();
  return page;
}

const focused = (page: Page) => page.evaluate(() => `${document.activeElement?.getAttribute("role") ?? document.activeElement?.tagName}:${document.activeElement?.textContent?.trim()}`);
const listOpen = (page: Page) => page.getByRole("listbox").count();

describe("drop-down lists", () => {
  it("the Java runtime is chosen with the arrows and Enter, and the focus comes back to the button", async () => {
    const page = await openSettings();
    await page.getByTestId("settings-subtabs").getByRole("button", { name: "Java" }).click();
    const picker = page.getByTestId("java-runtime-select");
    await picker.focus();
    await page.keyboard.press("ArrowDown");
    await poll(() => focused(page)).toBe("option:Авто (Mojang runtime)");
    await page.keyboard.press("ArrowDown");
    expect(await focused(page)).toBe(`option:Java 17${RUNTIME.path}`);
    await page.keyboard.press("Enter");
    await poll(() => picker.textContent()).toBe("Java 17");
    expect(await listOpen(page)).toBe(0);
    expect(await focused(page)).toBe("BUTTON:Java 17");
    expect(await page.getByTestId("java-path").inputValue()).toBe(RUNTIME.path);
    // Enter opens it again on the chosen runtime; Escape leaves it as it was.
    await page.keyboard.press("Enter");
    await poll(() => focused(page)).toBe(`option:Java 17${RUNTIME.path}`);
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("Escape");
    await poll(() => listOpen(page)).toBe(0);
    expect(await picker.textContent()).toBe("Java 17");
    await page.getByTestId("java-save").click();
    await poll(() => calls(page, "set_java_settings")).toEqual([{ settings: { ...JAVA, java_path: RUNTIME.path } }]);
  });

  it("a letter jumps to the next option starting with it, Home and End to the ends, Space chooses", async () => {
    const page = await openSettings();
    await page.getByTestId("settings-tabs").getByRole("button", { name: "Версии" }).click();
    const filter = page.getByTestId("loader-filter");
    await filter.focus();
    await page.keyboard.press("ArrowDown");
    await poll(() => focused(page)).toBe("option:Vanilla");
    await page.keyboard.press("f");
    expect(await focused(page)).toBe("option:Fabric");
    await page.keyboard.press("f");
    expect(await focused(page)).toBe("option:Forge");
    await page.keyboard.press(" ");
    await poll(() => filter.textContent()).toBe("Forge");
    expect(await focused(page)).toBe("BUTTON:Forge");
    await page.keyboard.press("Enter");
    await poll(() => focused(page)).toBe("option:Forge");
    await page.keyboard.press("End");
    expect(await focused(page)).toBe("option:NeoForge");
    await page.keyboard.press("Home");
    expect(await focused(page)).toBe("option:Vanilla");
    await page.keyboard.press("ArrowUp");
    expect(await focused(page)).toBe("option:Vanilla");
  });

  it("Escape in a dialog closes the open list first and the dialog after it", async () => {
    const page = await openSettings(FORGE_INSTALLED);
    await page.getByTestId("settings-tabs").getByRole("button", { name: "Версии" }).click();
    await page.getByTestId("loader-filter").click();
    await page.getByTestId("loader-option-forge").click();
    await page.locator('[data-testid="version-row"][data-version="1.20.1-forge-47.2.0"]').getByTestId("version-install").click();
    // The focus goes into a list that holds its builds: they are loaded when the dialog opens.
    await poll(() => page.getByTestId("reinstall-build").textContent()).toBe("47.2.0");
    await page.getByTestId("reinstall-build").click();
    await poll(() => focused(page)).toMatch(/^option:47\./);
    await page.keyboard.press("Escape");
    await poll(() => listOpen(page)).toBe(0);
    expect(await page.getByTestId("reinstall-dialog").count()).toBe(1);
    await page.keyboard.press("Escape");
    await poll(() => page.getByTestId("reinstall-dialog").count()).toBe(0);
  });

  it("the settings screen's fields, switches, slider and scroll bars follow the page's rules", async () => {
    const page = await openSettings({ get_java_settings: ok({ ...JAVA, use_custom_jvm_args: true }) });
    const look = () =>
      page.evaluate(() => ({
        selects: document.querySelectorAll("select").length,
        controls: [...document.querySelectorAll<HTMLInputElement>("input[type=checkbox], input[type=radio], input[type=range], input[type=number]")].map((e) => `${e.type}:${getComputedStyle(e).appearance}`),
        // Standard scroll-bar properties would switch the page's scroll-bar rules off.
        scrollBars: [...document.querySelectorAll("*")].filter((e) => getComputedStyle(e).scrollbarWidth !== "auto" || getComputedStyle(e).scrollbarColor !== "auto").length,
      }));
    await page.getByTestId("window-width").waitFor();
    // The window size fields are text fields, so that a refused text can be named as typed.
    expect(await look()).toEqual({ selects: 0, controls: [], scrollBars: 0 });
    expect(await page.getByTestId("window-width").getAttribute("inputmode")).toBe("numeric");
    await page.getByTestId("settings-subtabs").getByRole("button", { name: "Java" }).click();
    await page.getByTestId("java-memory").waitFor();
    const java = await look();
    expect(java.selects).toBe(0);
    expect(new Set(java.controls)).toEqual(new Set(["range:none", "checkbox:none"]));
    expect(java.scrollBars).toBe(0);
    const picker = await page.getByTestId("java-runtime-select").evaluate((e) => {
      const s = getComputedStyle(e);
      return { color: s.color, background: s.backgroundColor };
    });
    // White text on a see-through box over the dark page, not the theme's light box.
    expect(picker.color).toBe("rgb(255, 255, 255)");
    expect(picker.background).toMatch(/^rgba\(\d+, \d+, \d+, 0(\.\d+)?\)$/);
  });
});
