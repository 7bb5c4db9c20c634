// The LAN tunnel of the page (not run by CI): two Chromium pages, the host and a guest of one
// room on the fake API server, linked by Chromium's own peer connection; each side's fake bridge
// sends 64 MiB in 16 KiB chunks (a reader that waits while 1 MiB is queued, as a socket would
// under back-pressure) through pump, data channel and pump, both ways at once, and takes the
// other side's writes, checking their order. Prints the throughput each way (goal at least
// 4 MiB/s), the peak buffered amount of the channel (never above 2 MiB plus one chunk), the peak
// pump queue and the growth of each page's heap.
// Run: (cd web && npm run build) && bench/page-tunnel.sh   (MIB changes the size)
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { createInterface } from "node:readline";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { listen, pageServer as makePageServer } from "./page-server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "..", "web");
const dist = join(web, "dist");
const require = createRequire(join(web, "package.json"));
const { chromium } = require("playwright-core");
const MIB = Number(process.env.MIB ?? 64);
const CHUNK = 16 * 1024;

const pageServer = makePageServer(dist);
const pageUrl = `${await listen(pageServer)}/`;

const fake = spawn(process.execPath, [join(here, "..", "tests", "fakes", "own_api", "server.mjs")], { stdio: ["ignore", "pipe", "inherit"] });
const apiBase = `http://127.0.0.1:${JSON.parse(await new Promise((done) => createInterface({ input: fake.stdout }).once("line", done))).port}`;
const control = async (path, body) => (await fetch(`${apiBase}/control${path}`, { method: "POST", body: JSON.stringify(body) })).json();

const { users } = await control("/seed", {
  users: [{ nickname: "BenchHost" }, { nickname: "BenchGuest" }],
  friends: [["BenchHost", "BenchGuest"]],
  rooms: [{ owner: "BenchHost", name: "Bench", members: ["BenchGuest"], game_version: "1.20.1", loader: "vanilla" }],
});

const bridge = await readFile(join(web, "tests", "browser", "fake-bridge.js"), "utf8");
const ok = (value = null) => ({ ok: true, value });
const answers = {
  get_settings: ok({ onboarding_completed: true, animations_disabled: true, interface_language: "ru", show_launcher_banners: false }),
  get_selected_profile: ok(null),
  get_profiles: ok([]),
  list_launcher_accounts: ok([{ id: "a", label: "Alex", kind: "microsoft", is_active: true }]),
  get_profile: ok({ nickname: "Alex" }),
  set_profile: ok(null),
  list_installed_versions: ok(["1.20.1"]),
  fetch_versions_for_loader: ok([{ id: "1.20.1", version_type: "release", url: "http://127.0.0.1:1/v.json", release_time: "2023-06-12T00:00:00Z" }]),
  launch_game: ok({ launch_id: 1 }),
  lan_bridge_start_host: ok(null),
  lan_bridge_start_guest: ok(40123),
  lan_bridge_stop: ok(null),
  lan_bridge_guest_allow_forward: ok(null),
  get_local_lan_ip: ok("127.0.0.1"),
};

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--js-flags=--expose-gc", "--enable-precise-memory-info", "--disable-features=WebRtcHideLocalIpsWithMdns"],
});

async function open(nickname) {
  const tokens = await control("/login", { nickname });
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.addInitScript(bridge);
  await context.addInitScript(({ answers, base, tokens }) => {
    const f = window.__fake;
    window.__QUARNEL__.automation = true;
    for (const [cmd, reply] of Object.entries(answers)) f.answer(cmd, reply);
    f.handle("get_platform_api_base", () => ({ ok: true, value: base }));
    f.handle("get_platform_tokens", () => ({ ok: true, value: tokens }));
    f.handle("plugin:http|fetch", async ({ request }) => {
      const body = request.body ? Uint8Array.from(atob(request.body), (c) => c.charCodeAt(0)) : undefined;
      const response = await fetch(request.url, { method: request.method, headers: request.headers, body });
      const bytes = new Uint8Array(await response.arrayBuffer());
      let text = "";
      for (const b of bytes) text += String.fromCharCode(b);
      return { ok: true, value: { status: response.status, statusText: response.statusText, url: request.url, headers: [...response.headers], body: btoa(text) } };
    });
    // The bridge's writes, checked for order by the chunk number in their first four bytes.
    const rx = (window.__rx = { bytes: 0, next: 0, bad: 0, last: 0 });
    f.handle("lan_bridge_write", ({ dataB64 }) => {
      const raw = atob(dataB64);
      const index = ((raw.charCodeAt(0) << 24) | (raw.charCodeAt(1) << 16) | (raw.charCodeAt(2) << 8) | raw.charCodeAt(3)) >>> 0;
      if (index !== rx.next) rx.bad++;
      rx.next = index + 1;
      rx.bytes += raw.length;
      rx.last = performance.now();
      return { ok: true, value: null };
    });
  }, { answers, base: apiBase, tokens });
  const page = await context.newPage();
  await page.goto(pageUrl);
  await page.getByTestId("tab-rooms").click();
  await page.getByTestId("own-room").click();
  return page;
}

const linked = (page) => page.waitForFunction(() => document.querySelector("[data-testid=room-link-status]")?.textContent?.startsWith("готово"), null, { timeout: 60_000 });
const [host, guest] = await Promise.all([open("BenchHost"), open("BenchGuest")]);
await Promise.all([linked(host), linked(guest)]);
await host.getByTestId("room-share-world").click();
await guest.getByTestId("room-join-world").click();
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload]);
await emit(guest, "lan-bridge-status", { session_id: users.BenchHost, state: "connected", detail: "127.0.0.1:50000" });
await host.waitForFunction(() => window.__fake.called("lan_bridge_start_host").length === 1);
await emit(host, "lan-bridge-status", { session_id: users.BenchGuest, state: "connected", detail: "attempt=1" });
await guest.waitForFunction(() => window.__fake.called("lan_bridge_guest_allow_forward").length === 1);

// The fake bridge's own log of calls (every write's data) is not the page's: it goes first.
const heap = (page) => page.evaluate(() => ((window.__fake.calls.length = 0), window.gc?.(), performance.memory.usedJSHeapSize));
const heapBefore = [await heap(host), await heap(guest)];

// Each page's bridge reads `total` bytes and hands them to the pump, waiting while 1 MiB is queued.
const produce = (page, sessionId) =>
  page.evaluate(
    async ({ sessionId, total, chunk }) => {
      const bytes = new Uint8Array(chunk);
      for (let i = 0; i < chunk; i++) bytes[i] = (i * 31) & 0xff;
      const view = new DataView(bytes.buffer);
      const start = performance.now();
      for (let sent = 0, index = 0; sent < total; ) {
        if ((window.__QUARNEL_ROOMS__.stats()[sessionId]?.queuedBytes ?? 0) >= 1 << 20) {
          await new Promise((r) => setTimeout(r, 0));
          continue;
        }
        view.setUint32(0, index++);
        let text = "";
        for (let i = 0; i < chunk; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        window.__fake.emit("lan-bridge-data", { session_id: sessionId, data_b64: btoa(text) });
        sent += chunk;
      }
      return start;
    },
    { sessionId, total: MIB * 1024 * 1024, chunk: CHUNK },
  );
const received = (page, total) => page.waitForFunction((total) => window.__rx.bytes >= total, total, { timeout: 600_000, polling: 100 }).then(() => page.evaluate(() => window.__rx));

const total = MIB * 1024 * 1024;
const [hostStart, guestStart] = await Promise.all([produce(host, users.BenchGuest), produce(guest, users.BenchHost)]);
const [atGuest, atHost] = await Promise.all([received(guest, total), received(host, total)]);
const stats = [await host.evaluate(() => window.__QUARNEL_ROOMS__.stats()), await guest.evaluate(() => window.__QUARNEL_ROOMS__.stats())];
const heapAfter = [await heap(host), await heap(guest)];

const mibps = (start, end) => (MIB / ((end - start) / 1000)).toFixed(1);
const peak = (s, key) => Math.max(...Object.values(s).map((p) => p[key]));
console.log(`${MIB} MiB each way in ${CHUNK / 1024} KiB chunks, both ways at once`);
console.log(`host → guest: ${mibps(hostStart, atGuest.last)} MiB/s, ${atGuest.bad} chunks out of order`);
console.log(`guest → host: ${mibps(guestStart, atHost.last)} MiB/s, ${atHost.bad} chunks out of order`);
console.log(`peak buffered amount: host ${peak(stats[0], "peakBufferedAmount")} B, guest ${peak(stats[1], "peakBufferedAmount")} B (limit ${2 * 1024 * 1024 + CHUNK} B)`);
console.log(`peak pump queue: host ${peak(stats[0], "peakQueuedBytes")} B / ${peak(stats[0], "peakQueuedChunks")} chunks, guest ${peak(stats[1], "peakQueuedBytes")} B / ${peak(stats[1], "peakQueuedChunks")} chunks`);
console.log(`heap growth: host ${((heapAfter[0] - heapBefore[0]) / 1048576).toFixed(1)} MiB, guest ${((heapAfter[1] - heapBefore[1]) / 1048576).toFixed(1)} MiB`);

await browser.close();
fake.kill();
pageServer.close();
