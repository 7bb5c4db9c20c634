// The content browser in a real browser: the fake bridge answers the native commands and the
// Modrinth API is answered by request routing.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { calls, emitEvent, harnessForFile, hold, ok, poll, release, shot } from "./harness";
import { baseAnswers } from "./fixture";
import { ENDPOINTS, FABRIC_INSTANCE, hit, PROJECT, routeModrinth, version, type ModrinthRoutes, type Recorded } from "./mods-fixture";

const harness = harnessForFile();

async function openMods(routes: ModrinthRoutes, answers: Record<string, unknown> = {}): Promise<{ page: Page; seen: Recorded[] }> {
  const seen: Recorded[] = [];
  const page = await harness.open(baseAnswers(answers), { endpoints: ENDPOINTS, setup: (context) => routeModrinth(context, routes, seen) });
  await page.getByTestId("tab-mods").click();
  await page.getByTestId("screen-mods").waitFor();
  return { page, seen };
}

const searches = (seen: Recorded[]) => seen.filter((r) => r.path === "/v2/search");
const toasts = (page: Page) => page.getByTestId("toast").allTextContents();
const pressed = (page: Page) => page.locator("[data-category][aria-pressed=true]").evaluateAll((els) => els.map((e) => e.getAttribute("data-category")));

describe("content browser", () => {
  it("sends one query for a burst of typing, and a provider switch clears the categories", async () => {
    const { page, seen } = await openMods(
      {
        search: (q) => ({ hits: q.get("query") ? [hit("AANobbMI", "Sodium")] : [hit("P1", "Popular"), hit("P2", "Second")], total_hits: q.get("query") ? 1 : 45 }),
        categories: [
          { name: "optimization", project_type: "mod" },
          { name: "game-mechanics", project_type: "mod" },
          { name: "fabric", project_type: "mod" },
          { name: "decoration", project_type: "resourcepack" },
        ],
      },
      {
        curseforge_list_categories: ok([
          { id: 1, name: "Magic", slug: "magic" },
          { id: 2, name: "Tech", slug: "" },
        ]),
        curseforge_search_mods: ok({ hits: [{ id: 5, slug: "jei", name: "JEI", summary: "Items", downloadCount: 9, thumbnailUrl: "data:image/png;base64,AA", author: "mezz" }], totalCount: 1 }),
        curseforge_list_minecraft_versions: ok(["1.20.1"]),
      },
    );
    await poll(() => page.getByTestId("mods-card").count()).toBe(2);
    expect(await page.getByTestId("mods-pager").textContent()).toContain("Страница 1 из 2");
    await shot(page, "mods-catalog-list");
    // The burst is typed within one task of the page: keystrokes sent one by one can lie further
    // apart than the debounce on a busy machine.
    await page.getByTestId("mods-search").evaluate((input: HTMLInputElement, text) => {
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      for (let end = 1; end <= text.length; end++) {
        setValue.call(input, text.slice(0, end));
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }
    }, "sodium");
    await poll(() => page.getByTestId("mods-card").count()).toBe(1);
    const typed = searches(seen).filter((r) => r.query.has("query"));
    expect(typed.map((r) => r.query.get("query"))).toEqual(["sodium"]);
    expect([...typed[0].query.keys()]).toEqual(["limit", "index", "offset", "query", "facets"]);

    // Loader-like names are not offered; a blank stands for the dash.
    await poll(() => page.locator("[data-category]").allTextContents()).toEqual(["game mechanics", "optimization"]);
    await page.locator('[data-category="optimization"]').click();
    await page.locator('[data-category="game-mechanics"]').click();
    await poll(() => pressed(page)).toEqual(["game-mechanics", "optimization"]);
    expect(await page.getByTestId("mods-categories").textContent()).toContain("Категории · 2");
    await poll(() => JSON.parse(searches(seen).at(-1)!.query.get("facets")!)).toEqual([["project_type:mod"], ["categories:optimization"], ["categories:game-mechanics"]]);
    await shot(page, "mods-filters-categories");

    await page.locator('[data-testid=mods-provider] [data-value="curseforge"]').click();
    await poll(() => page.locator("[data-category]").allTextContents()).toEqual(["Magic", "Tech"]);
    expect(await pressed(page)).toEqual([]);
    await page.locator('[data-category="1"]').click();
    await page.locator('[data-category="2"]').click();
    await poll(() => pressed(page)).toEqual(["2"]);
    await poll(async () => (await calls(page, "curseforge_search_mods")).at(-1)?.categoryId).toBe(2);
    // An icon that is not a web address gets the placeholder.
    await poll(() => page.getByTestId("mods-card").textContent()).toContain("Нет иконки");
    expect(await page.locator("[data-testid=mods-card] img").count()).toBe(0);
    await page.getByTestId("mods-layout-grid").click();
    await poll(() => page.evaluate(() => localStorage.getItem("mods_layout"))).toBe("grid");
    await shot(page, "mods-catalog-grid-curseforge");
  });

  it("opens a project with a gallery and a hostile description; links open outside; versions list", async () => {
    const versions = [version("v2", "0.5.8", "sodium-0.5.8.jar"), version("v1", "0.5.0", "sodium-0.5.0.jar", ["1.19.4"])];
    const { page } = await openMods({ search: () => ({ hits: [hit("AANobbMI", "Sodium")], total_hits: 1 }), project: { AANobbMI: PROJECT }, versions: { AANobbMI: versions } }, { "plugin:opener|open_url": ok(null) });
    await page.getByTestId("mods-card").click();
    await page.getByTestId("mods-description").waitFor();
    const description = page.getByTestId("mods-description");
    expect(await description.locator("script, [onerror], [onmouseover], [style]").count()).toBe(0);
    expect(await description.locator("img").count()).toBe(0);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    const hrefs = await description.locator("a").evaluateAll((els) => els.map((e) => e.getAttribute("href")));
    expect(hrefs).toEqual(["https://h///)", "https://wiki.example/sodium", "https://docs.example/"]);
    // Only the web address of the gallery is shown.
    expect(await page.getByTestId("mods-gallery-thumb").count()).toBe(1);
    await page.getByTestId("mods-gallery-thumb").click();
    await page.getByTestId("mods-gallery-full").click();
    await poll(() => page.getByTestId("mods-gallery-full").count()).toBe(0);
    await shot(page, "mods-project-description");

    await description.locator("a", { hasText: "Wiki page" }).click();
    await poll(async () => (await calls(page, "plugin:opener|open_url")).map((c) => c.url)).toEqual(["https://wiki.example/sodium"]);
    await description.locator("a", { hasText: "Docs" }).click({ button: "middle" });
    await poll(async () => (await calls(page, "plugin:opener|open_url")).length).toBe(2);
    await page.getByTestId("mods-open-site").click();
    await poll(async () => (await calls(page, "plugin:opener|open_url")).at(-1)?.url).toBe(`${ENDPOINTS.modrinthSite}/mod/sodium`);
    // The recent list has the project.
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem("mods_recent"))) ?? "[]").map((e: { id: string }) => e.id)).toEqual(["AANobbMI"]);

    await page.getByTestId("mods-tab-versions").click();
    await poll(() => page.getByTestId("mods-version-row").count()).toBe(2);
    expect(await page.getByTestId("mods-tab-versions").textContent()).toBe("Версии (2)");
    expect(await page.getByTestId("mods-version-row").first().textContent()).toContain("1.20.1");
    await shot(page, "mods-project-versions");
    await page.getByTestId("mods-back").click();
    await page.getByTestId("mods-results").waitFor();
  });

  it("marks installed projects, shows only them on request, and quick-installs into the instance", async () => {
    const { page } = await openMods(
      {
        search: () => ({ hits: [hit("AANobbMI", "Sodium"), hit("LITH", "Lithium"), hit("IRIS", "Iris")], total_hits: 3 }),
        versions: { AANobbMI: [version("s1", "1", "sodium.jar")], LITH: [version("l1", "1", "lithium.jar")], IRIS: [version("i1", "1", "iris.jar")] },
      },
      {
        get_selected_profile: ok(FABRIC_INSTANCE),
        get_profiles: ok([FABRIC_INSTANCE]),
        list_profile_items: ok([
          { name: "sodium.jar", enabled: true },
          { name: "iris.jar.disabled", enabled: false },
        ]),
        download_modrinth_with_dependencies: ok([
          { filename: "lithium.jar", skipped: false },
          { filename: "dep-a.jar", skipped: false },
          { filename: "dep-b.jar", skipped: false },
        ]),
      },
    );
    await poll(() => page.locator("[data-testid=mods-card][data-installed]").evaluateAll((els) => els.map((e) => e.getAttribute("data-key")))).toEqual(["AANobbMI"]);
    // The instance's version and loader are the locked filters.
    expect(await page.getByTestId("mods-version").textContent()).toBe("1.20.1");
    expect(await page.getByTestId("mods-loader").isDisabled()).toBe(true);
    await page.getByTestId("mods-installed-only").click();
    await poll(() => page.getByTestId("mods-card").count()).toBe(1);
    await page.getByTestId("mods-installed-only").click();
    await poll(() => page.getByTestId("mods-card").count()).toBe(3);

    const lithium = page.locator('[data-testid=mods-card][data-key="LITH"]');
    await lithium.hover();
    await lithium.getByTestId("mods-quick-install").click();
    await poll(() => toasts(page)).toContain("Файл lithium.jar и ещё 2 зависимостей сохранены в сборку.");
    expect(await calls(page, "download_modrinth_with_dependencies")).toEqual([{ category: "mod", versionId: "l1", gameVersion: "1.20.1", loader: "fabric", profileId: "inst-1", jobId: expect.any(String) }]);
    await poll(() => lithium.getAttribute("data-installed")).toBe("true");
    await shot(page, "mods-installed-marks");
  });

  it("a download into an instance that another job holds says so on its card, and the card's cancel ends it", async () => {
    const { page } = await openMods(
      { search: () => ({ hits: [hit("LITH", "Lithium")], total_hits: 1 }), versions: { LITH: [version("l1", "1", "lithium.jar")] } },
      { get_selected_profile: ok(FABRIC_INSTANCE), get_profiles: ok([FABRIC_INSTANCE]), list_profile_items: ok([]), cancel_download: ok(null) },
    );
    await hold(page, "download_modrinth_with_dependencies");
    const lithium = page.locator('[data-testid=mods-card][data-key="LITH"]');
    await lithium.hover();
    await lithium.getByTestId("mods-quick-install").click();
    await poll(() => calls(page, "download_modrinth_with_dependencies")).toHaveLength(1);
    const { jobId } = (await calls(page, "download_modrinth_with_dependencies"))[0] as { jobId: string };
    const waiting = "Ожидание: сборка сейчас занята другой операцией";
    // Another job's wait, into this very instance (the updates of its content, say), is not this
    // card's.
    await emitEvent(page, "job-waiting", { job: "content", subject: FABRIC_INSTANCE.id, waiting: "Ожидание: другое", job_id: "content-other" });
    await emitEvent(page, "job-waiting", { job: "content", subject: FABRIC_INSTANCE.id, waiting, job_id: jobId });
    // The wait takes the bar's place on the job's card.
    await poll(() => page.getByTestId("job").getByTestId("job-wait").textContent()).toContain(waiting);
    // The message shows whole on the narrow card: beside its cancel it kept a few words.
    const whole = (e: HTMLElement) => e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1;
    expect(await page.getByTestId("job").getByTestId("job-wait").locator("span").evaluate(whole)).toBe(true);
    await shot(page, "mods-download-waits");
    await page.getByTestId("job-wait-cancel").click();
    // The card's own job alone.
    await poll(() => calls(page, "cancel_download")).toEqual([{ jobId }]);
    await emitEvent(page, "job-waiting", { job: "content", subject: FABRIC_INSTANCE.id, waiting: null, job_id: jobId });
    await poll(() => page.getByTestId("job-wait").count()).toBe(0);
    await release(page, "download_modrinth_with_dependencies", { ok: false, error: "Загрузка отменена пользователем" });
    await poll(() => page.getByTestId("job").count()).toBe(0);
  });

  it("shows a modpack import's progress and reports a cancel as a cancellation", async () => {
    const pack = { ...PROJECT, id: "PACK", slug: "pack", title: "Big Pack", project_type: "modpack", body: "", gallery: [] };
    const { page } = await openMods(
      { search: () => ({ hits: [hit("PACK", "Big Pack", { project_type: "modpack" })], total_hits: 1 }), project: { PACK: pack }, versions: { PACK: [version("m1", "2.0", "big.mrpack", ["1.20.1"], ["fabric"])] } },
      { download_modrinth_modpack_and_import: ok({ id: "new" }) },
    );
    await page.locator('[data-testid=mods-type-tabs] [data-type="modpack"]').click();
    await page.getByTestId("mods-card").click();
    await page.getByTestId("mods-tab-versions").click();
    await hold(page, "download_modrinth_modpack_and_import");
    await page.getByTestId("mods-version-download").click();
    await page.getByTestId("mods-import-progress").waitFor();
    await emitEvent(page, "mrpack-import-progress", { phase: "files", current: 3, total: 4, message: "a.jar" });
    await poll(() => page.getByTestId("mods-import-phase").textContent()).toBe("Скачивание файлов…: a.jar");
    expect(await page.getByTestId("mods-import-bar").getAttribute("data-percent")).toBe("75");
    expect(await page.getByTestId("mods-version-download").isDisabled()).toBe(true);
    await shot(page, "mods-import-progress");
    await page.getByTestId("mods-import-cancel").click();
    const { jobId } = (await calls(page, "download_modrinth_modpack_and_import"))[0] as { jobId: string };
    await poll(() => calls(page, "cancel_download")).toEqual([{ jobId }]);
    await release(page, "download_modrinth_modpack_and_import", { ok: false, error: "Загрузка отменена пользователем" });
    await poll(() => toasts(page)).toContain("Установка сборки отменена.");
    await poll(() => page.getByTestId("mods-import-progress").count()).toBe(0);
    expect((await toasts(page)).some((t) => t.includes("Загрузка отменена"))).toBe(false);
  });
});
