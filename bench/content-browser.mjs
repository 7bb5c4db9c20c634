// Benchmarks of the content browser's page (not run by CI): Debian's chromium on the built page
// with the page tests' fake bridge, and a loopback Modrinth fake on node's HTTP server.
//   1. mount to 30 cards: from the click on the mods tab to 30 cards shown (goal 500 ms);
//   2. scrolling a versions tab of 1,000 rows: the longest frame while it scrolls (goal 33 ms);
//   3. a 200 KB description with 2,000 unclosed tags: the renderer alone in node, then with
//      DOMPurify in the browser (goal 50 ms);
//   4. page memory after paging the catalog 20 times, against the first page (goal 30 MiB more).
// Run: (cd web && npm run build) && node bench/content-browser.mjs   (RUNS changes the count)
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { listen, pageServer as makePageServer } from "./page-server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "..", "web");
const dist = join(web, "dist");
const require = createRequire(join(web, "package.json"));
const { chromium } = require("playwright-core");
const vite = await import(pathToFileURL(require.resolve("vite")).href);
const RUNS = Number(process.env.RUNS ?? 5);

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const pageServer = makePageServer(dist);

// Modrinth: every search page holds 30 new projects; one project has 1,000 versions.
const hit = (page, i) => ({ project_id: `p${page}-${i}`, slug: `p${page}-${i}`, title: `Project ${page}-${i}`, description: "A project ".repeat(8), icon_url: null, downloads: 1000 + i, follows: i, author: "dev", project_type: "mod" });
const versions = Array.from({ length: 1000 }, (_, i) => ({ id: `v${i}`, version_number: `1.${i}`, game_versions: ["1.20.1", "1.20", "1.19.4", "1.19.2", "1.19"], loaders: ["fabric", "quilt"], files: [{ url: `http://127.0.0.1:1/f${i}.jar`, filename: `f${i}.jar`, primary: true }] }));
const modrinth = createServer((req, res) => {
  const url = new URL(req.url, "http://x");
  const json = (body) => res.writeHead(200, { "content-type": "application/json", "access-control-allow-origin": "*" }).end(JSON.stringify(body));
  if (url.pathname === "/v2/search") {
    if (url.searchParams.get("query") === "big") return json({ hits: [{ ...hit(0, 0), project_id: "BIG", title: "Big" }], total_hits: 1 });
    const page = Number(url.searchParams.get("offset") ?? 0) / 30;
    return json({ hits: Array.from({ length: 30 }, (_, i) => hit(page, i)), total_hits: 30 * 40 });
  }
  if (url.pathname === "/v2/project/BIG") return json({ id: "BIG", slug: "big", title: "Big", description: "Many versions", body: "# Big", project_type: "mod", downloads: 1, followers: 1, categories: [], gallery: [] });
  if (url.pathname === "/v2/project/BIG/version") return json(versions);
  if (url.pathname.startsWith("/v2/tag/")) return json([]);
  return json([]);
});

const pageUrl = await listen(pageServer);
const modrinthUrl = await listen(modrinth);
const ssr = await vite.createServer({ root: web, logLevel: "silent", server: { middlewareMode: true }, appType: "custom" });
const { FALLBACK_SETTINGS } = await ssr.ssrLoadModule("/src/state/settings-record.ts");
const bridge = await readFile(join(web, "tests", "browser", "fake-bridge.js"), "utf8");
const answers = {
  get_settings: { ok: true, value: { ...FALLBACK_SETTINGS, onboarding_completed: true, animations_disabled: true } },
  get_selected_profile: { ok: true, value: null },
  get_profiles: { ok: true, value: [] },
  list_launcher_accounts: { ok: true, value: [] },
  get_profile: { ok: true, value: { nickname: "Alex" } },
  list_installed_versions: { ok: true, value: [] },
  fetch_versions_for_loader: { ok: true, value: [] },
};

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--headless", "--no-sandbox", "--disable-gpu", "--js-flags=--expose-gc", "--enable-precise-memory-info"] });
async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(bridge);
  await context.addInitScript(({ answers, api }) => {
    for (const [cmd, reply] of Object.entries(answers)) window.__fake.answer(cmd, reply);
    window.__QUARNEL__.endpoints = { modrinthApi: api };
  }, { answers, api: modrinthUrl });
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.getByTestId("tab-mods").waitFor();
  return { context, page };
}

const cards = (page) => page.locator("[data-testid=mods-card]").count();

// 1. Mount to 30 cards.
const mounts = [];
for (let run = 0; run < RUNS; run++) {
  const { context, page } = await openPage();
  const ms = await page.evaluate(
    () =>
      new Promise((done) => {
        const start = performance.now();
        document.querySelector("[data-testid=tab-mods]").click();
        const check = () => (document.querySelectorAll("[data-testid=mods-card]").length >= 30 ? done(performance.now() - start) : requestAnimationFrame(check));
        check();
      }),
  );
  mounts.push(ms);
  await context.close();
}

// 2. Scrolling 1,000 version rows: the scroll box moves 120 px a frame to the end; the longest
// frame meanwhile. With `plain`, the same over 1,000 plain rows laid over the page: what the
// machine gives at best.
const longestFrame = (page, plain) =>
  page.evaluate(
    (plain) =>
      new Promise((done) => {
        let box = document.querySelector("[data-testid=mods-versions-scroll]");
        if (plain) {
          box = document.createElement("div");
          box.style.cssText = "position:fixed;inset:0;overflow:auto;z-index:99;background:#000";
          box.innerHTML = Array.from({ length: 1000 }, (_, i) => `<div style="height:56px">row ${i}</div>`).join("");
          document.body.append(box);
        }
        let last = performance.now();
        let worst = 0;
        const step = (now) => {
          worst = Math.max(worst, now - last);
          last = now;
          if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) return done(worst);
          box.scrollTop += 120;
          requestAnimationFrame(step);
        };
        requestAnimationFrame((now) => {
          last = now;
          requestAnimationFrame(step);
        });
      }),
    plain,
  );
const frames = [];
const plainFrames = [];
for (let run = 0; run < RUNS; run++) {
  const { context, page } = await openPage();
  await page.getByTestId("tab-mods").click();
  await page.getByTestId("mods-search").fill("big");
  await page.locator('[data-testid=mods-card][data-key="BIG"]').click();
  await page.getByTestId("mods-tab-versions").click();
  await page.locator("[data-testid=mods-version-row]").first().waitFor();
  const longest = await longestFrame(page, false);
  frames.push(longest);
  const plain = await longestFrame(page, true);
  plainFrames.push(plain);
  await context.close();
}

// 3. A hostile body: 200 KB holding 2,000 unclosed tags of every kind the renderers look at,
// rendered alone in node, then with DOMPurify in the browser (the renderer bundled as a script).
const { renderMarkdown } = await ssr.ssrLoadModule("/src/state/mods/description/markdown.ts");
const { sanitizeHtml } = await ssr.ssrLoadModule("/src/state/mods/description/html.ts");
const kinds = ["<div ", "<a href='https://x' ", "<img src='https://i' ", "<script>", "<p align=center ", "[<img src=https://i ", "<span ", "<center "];
let body = "";
// Prose between the tags, with some emphasis and a link now and then, as descriptions have.
for (let i = 0; body.length < 200 * 1024; i++) {
  body += (i % 2 === 0 && i < 4000 ? kinds[(i / 2) % kinds.length] : "") + "plain words of a project description ";
  if (i % 10 === 0) body += "**bold** *it* [link](https://e.org/" + i + ") ";
  if (i % 25 === 0) body += "\n";
}
const renders = { markdown: [], html: [], markdownPage: [], htmlPage: [] };
for (let run = 0; run < RUNS + 2; run++) {
  for (const [name, render] of [["markdown", renderMarkdown], ["html", sanitizeHtml]]) {
    const start = performance.now();
    render(body);
    renders[name].push(performance.now() - start);
  }
}
const built = await vite.build({ configFile: false, root: web, logLevel: "silent", build: { write: false, lib: { entry: join(web, "src/state/mods/description/purify.ts"), formats: ["iife"], name: "Desc" } } });
const bundle = (Array.isArray(built) ? built[0] : built).output[0].code;
{
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${pageUrl}/launcher-assets/none`);
  await page.addScriptTag({ content: bundle });
  for (const format of ["markdown", "html"]) {
    const times = await page.evaluate(
      ({ body, format, runs }) => {
        const purify = window.Desc.descriptionPurifier(window);
        const out = [];
        for (let run = 0; run < runs; run++) {
          const start = performance.now();
          window.Desc.renderDescription(body, format, purify);
          out.push(performance.now() - start);
        }
        return out;
      },
      { body, format, runs: RUNS + 2 },
    );
    renders[`${format}Page`].push(...times);
  }
  await context.close();
}

// 4. Memory after paging 20 times.
const { context, page } = await openPage();
await page.getByTestId("tab-mods").click();
await page.waitForFunction(() => document.querySelectorAll("[data-testid=mods-card]").length === 30);
const heap = async () => {
  await page.evaluate(() => window.gc?.());
  return page.evaluate(() => performance.memory.usedJSHeapSize);
};
const before = await heap();
for (let i = 1; i <= 20; i++) {
  await page.getByTestId("mods-next").click();
  await page.waitForFunction((n) => document.querySelector("[data-testid=mods-card]")?.getAttribute("data-key") === `p${n}-0`, i);
}
const after = await heap();
await context.close();

await browser.close();
await ssr.close();
pageServer.close();
modrinth.close();

const ms = (v) => `${v.toFixed(1)} ms`;
console.log(`mount to 30 cards: median ${ms(median(mounts))} (runs ${mounts.map((v) => v.toFixed(0)).join(", ")}; goal 500 ms)`);
console.log(`1,000 version rows: longest frame median ${ms(median(frames))} (runs ${frames.map((v) => v.toFixed(0)).join(", ")}); plain rows beside them ${ms(median(plainFrames))} (goal 33 ms)`);
console.log(`200 KB description, 2,000 unclosed tags: renderer alone markdown ${ms(median(renders.markdown))}, html ${ms(median(renders.html))}; with DOMPurify in the browser markdown ${ms(median(renders.markdownPage))}, html ${ms(median(renders.htmlPage))} (medians; goal 50 ms)`);
console.log(`page memory after 20 pages: ${((after - before) / 1024 / 1024).toFixed(1)} MiB more (${(before / 1048576).toFixed(1)} → ${(after / 1048576).toFixed(1)} MiB; goal at most 30 MiB)`);
