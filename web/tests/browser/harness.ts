// Drives Debian's chromium against the built page, served from a loopback HTTP server, with the
// fake bridge installed before the page's own scripts.
import { createServer, type Server } from "node:http";
import { readFile } from "node:fs/promises";
import { existsSync, mkdirSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, expect } from "vitest";

const DIST = join(import.meta.dirname, "..", "..", "dist");
const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".svg": "image/svg+xml",
  ".mp3": "audio/mpeg",
};

// Chromium keeps only the last --disable-features switch it is given, so one switch carries the
// list playwright-core passes itself (as the version package-lock pins passes it) and ours.
const PLAYWRIGHT_DISABLED_FEATURES = [
  "AvoidUnnecessaryBeforeUnloadCheckSync", "DestroyProfileOnBrowserClose", "HttpsUpgrades",
  "HttpsFirstBalancedModeAutoEnable", "LensOverlay", "MediaRouter", "PaintHolding",
  "SuppressFullscreenFromUnfocusedView", "ThirdPartyStoragePartitioning",
  "AvoidCorsURLLoaderRestartOnRedirect", "TcpPortRandomizationWin", "OptimizationHints",
  "NetworkTimeServiceQuerying", "AimEnabled", "PreconnectToSearch",
];
// Every browser context would otherwise start the browser's own omnibox pages beside a spare
// renderer: three renderers where one serves, about half of the CPU a test's page open costs.
const OWN_DISABLED_FEATURES = ["WebUIOmniboxPopup", "WebUIOmniboxAimPopup", "SpareRendererForSitePerProcess"];

// The switches every test's Chromium starts with; `disabledFeatures` adds to the one list.
export function chromiumArgs(disabledFeatures: string[] = []): string[] {
  return [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--disable-features=${[...PLAYWRIGHT_DISABLED_FEATURES, ...OWN_DISABLED_FEATURES, ...disabledFeatures].join(",")}`,
  ];
}
export const CHROMIUM_ARGS = chromiumArgs();

// QUARNEL_PAGE_STRESS=1 runs every page starved, so that a step sent before the page has settled
// the previous one, or a wait that assumes the page is quick, fails at will instead of on a busy
// machine now and then: the renderer's CPU is slowed down and every answer of the fake bridge
// arrives a quarter of a second later (in the order the calls were made).
const STRESS = process.env.QUARNEL_PAGE_STRESS === "1";
const STRESS_CPU_SLOWDOWN = 6;
const STRESS_ANSWER_DELAY_MS = 250;

export interface OpenOptions {
  storage?: Record<string, string>;
  query?: string;
  automation?: boolean;
  // Base addresses handed to the page as the launcher window's start-up data would.
  endpoints?: Record<string, string>;
  // Runs on the fresh context before the page opens (request routes, for example).
  setup?: (context: BrowserContext) => Promise<void>;
  // Keeps the pages opened before this one (two launchers side by side).
  alongside?: boolean;
}

export interface Harness {
  url: string;
  open(answers: Record<string, unknown>, options?: OpenOptions): Promise<Page>;
  close(): Promise<void>;
}

function serve(): Promise<{ server: Server; url: string }> {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = normalize(join(DIST, path));
    if (!file.startsWith(DIST) || !existsSync(file) || path === "/") file = join(DIST, "index.html");
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    const address = server.address();
    resolve({ server, url: `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}/` });
  }));
}

const LOOPBACK = new Set(["127.0.0.1", "localhost", "[::1]"]);

export async function startHarness(extraArgs: string[] = [], disabledFeatures: string[] = []): Promise<Harness> {
  if (!existsSync(join(DIST, "index.html"))) throw new Error(`the page is not built: ${DIST}`);
  const { server, url } = await serve();
  const bridge = await readFile(join(import.meta.dirname, "fake-bridge.js"), "utf8");
  // One browser per test file; each page gets a fresh context, so storage starts empty. The
  // previous test's context goes first: left open, its page keeps working and slows the rest.
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: [...chromiumArgs(disabledFeatures), ...extraArgs] });
  const opened: BrowserContext[] = [];
  const closeAll = async () => {
    for (const context of opened.splice(0)) await context.close();
  };
  return {
    url,
    async open(answers, options = {}) {
      if (!options.alongside) await closeAll();
      const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, locale: "ru-RU" });
      // A bound for a hang: a loaded machine can take long to show what a step waits for.
      context.setDefaultTimeout(60_000);
      opened.push(context);
      // Nothing leaves the machine: a request past loopback (a web font, say) fails at once instead
      // of waiting on a name lookup. Routes a test adds in its set-up come later and go first.
      await context.route((address) => address.protocol.startsWith("http") && !LOOPBACK.has(address.hostname), (route) => route.abort());
      if (STRESS) await context.addInitScript((ms) => ((window as unknown as { __fakeAnswerDelayMs: number }).__fakeAnswerDelayMs = ms), STRESS_ANSWER_DELAY_MS);
      await context.addInitScript(bridge);
      if (options.automation) await context.addInitScript(() => ((window as unknown as { __QUARNEL__: { automation: boolean } }).__QUARNEL__.automation = true));
      // Services the page reaches itself point at a closed loopback port unless a test routes them.
      const closed = "http://127.0.0.1:9";
      const endpoints = { modrinthApi: closed, modrinthSite: closed, curseforgeSite: closed, elySkins: closed, skinRender: closed, ...options.endpoints };
      await context.addInitScript((given) => {
        const meta = (window as unknown as { __QUARNEL__: { endpoints: Record<string, string> } }).__QUARNEL__;
        meta.endpoints = { ...meta.endpoints, ...given };
      }, endpoints);
      await options.setup?.(context);
      await context.addInitScript(
        ({ answers, storage }) => {
          const fake = (window as unknown as { __fake: { answer(c: string, r: unknown): void } }).__fake;
          for (const [cmd, reply] of Object.entries(answers)) fake.answer(cmd, reply);
          for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
        },
        { answers, storage: options.storage ?? {} },
      );
      const page = await context.newPage();
      if (STRESS) await (await context.newCDPSession(page)).send("Emulation.setCPUThrottlingRate", { rate: STRESS_CPU_SLOWDOWN });
      await page.goto(url + (options.query ?? ""));
      return page;
    },
    async close() {
      await closeAll();
      await browser.close();
      server.close();
    },
  };
}
// Where the tests' screenshots go.
export const SHOTS = join(import.meta.dirname, "..", "..", "test-results");
export const shot = (page: Page, name: string) => page.screenshot({ path: join(SHOTS, `${name}.png`) });

// The set-up every browser test file shares: one harness, started before the file's tests and
// closed after them. `extraArgs` go to chromium (a file of tests without WebGL, say), and
// `disabledFeatures` join the one --disable-features switch.
export function harnessForFile(extraArgs: string[] = [], disabledFeatures: string[] = []): Harness {
  let harness: Harness | undefined;
  beforeAll(async () => {
    mkdirSync(SHOTS, { recursive: true });
    harness = await startHarness(extraArgs, disabledFeatures);
  });
  afterAll(async () => harness?.close(), 120_000);
  const started = () => {
    if (!harness) throw new Error("the harness is not started");
    return harness;
  };
  return {
    get url() {
      return started().url;
    },
    open: (answers, options) => started().open(answers, options),
    close: () => started().close(),
  };
}

// The machine may be busy: a wait on the page's state is bounded only against a hang.
export const poll = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 60_000, interval: 100 });

export const ok = (value: unknown = null) => ({ ok: true, value });
export const fail = (error: string) => ({ ok: false, error });

type FakeWindow = {
  __fake: {
    calls: { cmd: string; args: Record<string, unknown> }[];
    answer(cmd: string, reply: unknown): void;
    answerAfter(trigger: string, cmd: string, reply: unknown): void;
    hold(cmd: string): void;
    release(cmd: string, reply: unknown): void;
    releaseOne(cmd: string, reply: unknown, index?: number): void;
    emit(event: string, payload: unknown): void;
  };
};

export const calls = (page: Page, cmd: string) =>
  page.evaluate((cmd) => (window as unknown as FakeWindow).__fake.calls.filter((c) => c.cmd === cmd).map((c) => c.args), cmd);
export const answer = (page: Page, cmd: string, reply: unknown) =>
  page.evaluate(([cmd, reply]) => (window as unknown as FakeWindow).__fake.answer(cmd as string, reply), [cmd, reply] as const);
export const answerAfter = (page: Page, trigger: string, cmd: string, reply: unknown) =>
  page.evaluate(([trigger, cmd, reply]) => (window as unknown as FakeWindow).__fake.answerAfter(trigger as string, cmd as string, reply), [trigger, cmd, reply] as const);
export const hold = (page: Page, cmd: string) => page.evaluate((cmd) => (window as unknown as FakeWindow).__fake.hold(cmd), cmd);
export const release = (page: Page, cmd: string, reply: unknown) =>
  page.evaluate(([cmd, reply]) => (window as unknown as FakeWindow).__fake.release(cmd as string, reply), [cmd, reply] as const);
export const releaseOne = (page: Page, cmd: string, reply: unknown, index = 0) =>
  page.evaluate(([cmd, reply, index]) => (window as unknown as FakeWindow).__fake.releaseOne(cmd as string, reply, index as number), [cmd, reply, index] as const);
export const allCalls = (page: Page) => page.evaluate(() => (window as unknown as FakeWindow).__fake.calls.map((c) => c.cmd));
export const emitEvent = (page: Page, event: string, payload: unknown) =>
  page.evaluate(([event, payload]) => (window as unknown as FakeWindow).__fake.emit(event as string, payload), [event, payload] as const);
