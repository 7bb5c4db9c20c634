// Rooms in Chromium, whose RTCPeerConnection is real: two pages, the host and a guest, each with
// the fake bridge, against the fake API server. Their link turns ready and direct, the host
// shares its world, the guest joins it, and game bytes cross the channel in order both ways
// between one side's bridge events and the other side's bridge writes, and the host's tunnel line
// follows its guest's session; a page without a peer connection keeps the rest of rooms.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { baseAnswers } from "./fixture";
import { calls, emitEvent, harnessForFile, ok, poll, shot } from "./harness";
import { onlineSetup, tokensOf } from "./online-fixture";
import { ownApiForFile } from "./own-api";

// Host candidates with their real loopback address, not an mDNS name nobody here resolves.
const harness = harnessForFile([], ["WebRtcHideLocalIpsWithMdns"]);
const api = ownApiForFile();

const LAN = {
  lan_bridge_start_host: ok(null),
  lan_bridge_start_guest: ok(40123),
  lan_bridge_write: ok(null),
  lan_bridge_stop: ok(null),
  lan_bridge_guest_allow_forward: ok(null),
  get_local_lan_ip: ok("192.168.1.20"),
  launch_game: ok({ launch_id: 1 }),
};
const ONLINE_ACCOUNT = { list_launcher_accounts: ok([{ id: "la_1", label: "Alex", kind: "microsoft", is_active: true }]) };

async function seeded(withGuest = true) {
  const run = Math.random().toString(36).slice(2, 8);
  const host = `Host${run}`;
  const guest = `Guest${run}`;
  const { users } = await api.control<{ users: Record<string, string> }>("/seed", {
    users: [{ nickname: host }, { nickname: guest }],
    friends: [[host, guest]],
    rooms: [{ owner: host, name: `World ${run}`, members: withGuest ? [guest] : [], max_players: 4, game_version: "1.20.1", loader: "vanilla", session_started_at: new Date(Date.now() - 65_000).toISOString() }],
  });
  return { host, guest, hostId: users[host], guestId: users[guest], room: `World ${run}` };
}

async function openRoom(page: Page, name: string) {
  await page.getByTestId("tab-rooms").click();
  await page.getByTestId("own-room").filter({ hasText: name }).click();
  await poll(() => page.getByTestId("room-title").textContent()).toBe(name);
}

// The room view's tunnel line and connect address, as they stand.
const tunnelLine = (page: Page) =>
  page.evaluate(() => {
    const text = (id: string) => document.querySelector(`[data-testid=${id}]`)?.textContent ?? null;
    return { tunnel: text("room-bridge-status"), address: text("room-connect-address") };
  });

const b64 = (bytes: number[]) => Buffer.from(bytes).toString("base64");
// The bytes a session's bridge writes carried, in order. Messages that arrive while a write is on
// its way go together in the next one, so how many writes there are depends on the bridge's pace.
const joined = (parts: string[]) => Buffer.concat(parts.map((part) => Buffer.from(part, "base64"))).toString("base64");
const written = async (page: Page, sessionId: string) =>
  joined((await calls(page, "lan_bridge_write")).filter((a) => a.sessionId === sessionId).map((a) => a.dataB64 as string));

describe("rooms over real peer connections", () => {
  it("links host and guest directly, shares and joins the world, and carries bytes in order both ways", async () => {
    const w = await seeded();
    const hostPage = await harness.open(baseAnswers(LAN), { setup: onlineSetup(api.base, await tokensOf(api, w.host)) });
    const guestPage = await harness.open(baseAnswers({ ...LAN, ...ONLINE_ACCOUNT }), { setup: onlineSetup(api.base, await tokensOf(api, w.guest)), alongside: true });
    await openRoom(hostPage, w.room);
    await openRoom(guestPage, w.room);
    for (const page of [hostPage, guestPage]) await poll(() => page.getByTestId("room-link-status").textContent()).toBe("готово · direct");
    await shot(hostPage, "rooms-connected-host");
    // The room's line counts the session's playtime on with the screen's clock.
    const session = async () => /Сессия (\d+ мин \d+ сек)/.exec((await hostPage.getByTestId("room-line").textContent()) ?? "")?.[1];
    const first = await session();
    expect(first).toMatch(/^\d+ мин \d+ сек$/);
    await poll(session).not.toBe(first);

    // The host shares; nothing reaches its bridge before a guest asks for the tunnel.
    await hostPage.getByTestId("room-share-world").click();
    await poll(() => hostPage.getByTestId("toast").filter({ hasText: "Мир готов к подключению" }).count()).toBeGreaterThan(0);
    await poll(() => hostPage.getByTestId("room-connect-address").textContent()).toBe("192.168.1.20:25565");
    expect(await calls(hostPage, "lan_bridge_start_host")).toEqual([]);

    await guestPage.getByTestId("room-join-world").click();
    await poll(() => calls(guestPage, "launch_game")).toEqual([expect.objectContaining({ versionId: "1.20.1", versionUrl: "http://127.0.0.1:1/1.20.1.json", serverAddress: "127.0.0.1:40123" })]);
    expect(await calls(guestPage, "lan_bridge_start_guest")).toEqual([{ sessionId: w.hostId }]);
    await poll(() => guestPage.getByTestId("room-connect-address").textContent()).toBe("127.0.0.1:40123");
    await shot(guestPage, "rooms-connected-guest");

    // The guest's game connects to its local port: the tunnel opens on the host, whose bridge
    // then reaches its game; only after "tunnel:ready" does the guest let bytes through.
    await emitEvent(guestPage, "lan-bridge-status", { session_id: w.hostId, state: "listening", detail: "127.0.0.1:40123" });
    await emitEvent(guestPage, "lan-bridge-status", { session_id: w.hostId, state: "connected", detail: "127.0.0.1:50000" });
    await poll(() => calls(hostPage, "lan_bridge_start_host")).toEqual([{ sessionId: w.guestId, lanPort: 25565 }]);
    expect(await calls(guestPage, "lan_bridge_guest_allow_forward")).toEqual([]);
    await emitEvent(hostPage, "lan-bridge-status", { session_id: w.guestId, state: "connected", detail: "attempt=1" });
    await poll(() => calls(guestPage, "lan_bridge_guest_allow_forward")).toEqual([{ sessionId: w.hostId }]);
    await poll(() => hostPage.getByTestId("room-bridge-status").textContent()).toBe("connected");
    await shot(hostPage, "rooms-tunnel-host");

    const chunks = Array.from({ length: 40 }, (_, i) => b64(Array.from({ length: 1000 + i }, (_, j) => (i * 7 + j) & 0xff)));
    for (const data_b64 of chunks) await emitEvent(guestPage, "lan-bridge-data", { session_id: w.hostId, data_b64 });
    for (const data_b64 of chunks.slice(0, 20)) await emitEvent(hostPage, "lan-bridge-data", { session_id: w.guestId, data_b64 });
    await poll(() => written(hostPage, w.guestId)).toBe(joined(chunks));
    await poll(() => written(guestPage, w.hostId)).toBe(joined(chunks.slice(0, 20)));

    // The guest leaves: the host stops that guest's session alone and waits for a player.
    await guestPage.getByTestId("room-leave").click();
    await poll(() => calls(hostPage, "lan_bridge_stop")).toEqual([{ sessionId: w.guestId }]);
    await poll(() => hostPage.getByTestId("room-link-status").textContent()).toBe("ждём игрока");
    // No guest's tunnel is left: the host's tunnel line says so while the world stays shared.
    await poll(() => tunnelLine(hostPage)).toEqual({ tunnel: "idle", address: "192.168.1.20:25565" });
    await shot(hostPage, "rooms-tunnel-host-alone");
  });

  it("keeps rooms without a peer connection, and sends no signalling", async () => {
    const w = await seeded();
    const page = await harness.open(baseAnswers(LAN), {
      setup: async (context) => {
        // Neither the browser's connection nor the window's native one: the page's attempt to
        // install the latter finds no room for it.
        await context.addInitScript(() => {
          for (const name of ["RTCPeerConnection", "webkitRTCPeerConnection"]) Object.defineProperty(window, name, { configurable: true, get: () => undefined, set: () => {} });
        });
        await onlineSetup(api.base, await tokensOf(api, w.host))(context);
      },
    });
    await openRoom(page, w.room);
    await poll(() => page.getByTestId("room-link-status").textContent()).toBe("Прямое соединение с игроками здесь недоступно");
    expect(await page.getByTestId("room-share-world").isDisabled()).toBe(true);
    await poll(async () => (await api.state()).sockets.some((s) => s.valid)).toBe(true);
    await api.control("/room-member", { owner: w.host, nickname: w.guest, leave: true });
    await api.control("/room-member", { owner: w.host, nickname: w.guest });
    await poll(() => page.getByTestId("room-member").count()).toBe(2);
    const state = await api.state();
    const signalling = state.sockets.filter((s) => s.from === w.hostId && s.type !== "heartbeat");
    expect(signalling).toEqual([]);
    await shot(page, "rooms-no-peer-connection");
  });
});

describe("the creation dialog", () => {
  it("draws every list above the dialog, each option whole where a press lands", async () => {
    const w = await seeded(false);
    const page = await harness.open(baseAnswers(LAN), { setup: onlineSetup(api.base, await tokensOf(api, w.host)) });
    await page.getByTestId("tab-rooms").click();
    await page.getByTestId("rooms-create").click();
    await page.getByTestId("room-create-dialog").waitFor();
    // What a press at each option's centre reaches: the option itself, not the dialog's footer.
    const hits = () =>
      page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>("[role=listbox] [role=option]")].map((o) => {
          const r = o.getBoundingClientRect();
          const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return { option: o.textContent?.trim(), hit: !!at && o.contains(at), inWindow: r.top >= 0 && r.bottom <= window.innerHeight };
        }),
      );
    for (const picker of ["room-create-loader", "room-create-version", "room-create-visibility"]) {
      await page.getByTestId(picker).click();
      await poll(async () => (await hits()).length).toBeGreaterThan(1);
      const missed = (await hits()).filter((h) => !h.hit || !h.inWindow);
      if (picker === "room-create-visibility") await shot(page, "rooms-create-visibility");
      expect(missed, picker).toEqual([]);
      await page.keyboard.press("Escape");
      await poll(() => page.locator("[role=listbox]").count()).toBe(0);
      // Escape closed the list alone: the dialog stays.
      expect(await page.getByTestId("room-create-dialog").count()).toBe(1);
    }
    await page.getByTestId("room-create-visibility").click();
    await page.getByTestId("room-create-visibility-private").click();
    await page.getByTestId("room-create-password").waitFor();
  });
});

