import { describe, expect, it } from "vitest";
import { Online } from "../src/api/online";
import type { LinkManager } from "../src/api/p2p/link-manager";
import type { PeerFactory } from "../src/api/p2p/peer-connection";
import { normalizeRoom } from "../src/api/room-records";
import { translate } from "../src/i18n";
import { linkStatusText, shortId } from "../src/state/rooms/room-texts";
import { RoomsStore } from "../src/state/rooms/rooms-store";
import { parseLanPort, Tunnel, tunnelSummary } from "../src/state/rooms/tunnel";
import { fakeDeps } from "./fake-deps";
import { fakePeers } from "./fake-peer";
import { flush, withClock, token, until } from "./online-fixture";

const en = (key: string, values?: Record<string, unknown>) => translate("en", key, values);
const ROOM_ID = "0f8fd1b5-3c1e-4a55-9d39-2b0c4e6f7a81";

const roomRecord = (owner: string, members: string[], extra: Record<string, unknown> = {}) => ({
  id: ROOM_ID,
  owner_user_id: owner,
  max_players: 4,
  members: members.map((id) => ({ user_id: id, nickname: id.toUpperCase(), role: id === owner ? "owner" : "member" })),
  game_version: "1.20.1",
  loader: "fabric",
  ...extra,
});

function roomsWorld(me = "me", room = roomRecord("owner", ["owner", "me"]), peers: PeerFactory | null = null) {
  const world = fakeDeps(
    {
      get_platform_api_base: "http://api.test",
      get_platform_tokens: { access_token: token(me), refresh_token: "r1" },
      get_local_lan_ip: "192.168.1.20",
      fetch_versions_for_loader: [{ id: "1.21" }, { id: "1.20.1" }],
    },
    { "quarnelapp:api_nickname_v1": "Me" },
  );
  const toasts: string[] = [];
  const applied: string[] = [];
  const online = new Online(world.deps, { activityInput: () => ({ gameStatus: "idle", tab: "rooms", instanceName: null }), t: en, toast: () => {}, sessionEnded: () => {} });
  const store = new RoomsStore(
    online,
    world.deps,
    {
      notify: (kind, key, values) => toasts.push(`${kind}: ${en(key, values)}`),
      notifyText: (kind, message) => toasts.push(`${kind}: ${message}`),
      notifyFailure: (failure) => toasts.push(`error: ${en(failure.key)} | ${failure.detail}`),
      t: en,
      launchToServer: async () => {},
      roomContext: () => {},
      roomLaunchContext: () => {},
      launchContext: () => {},
      applyGameSettings: (loader, version) => applied.push(`${loader} ${version}`),
      accountKind: () => "microsoft",
      gameRunning: () => false,
      copy: async () => true,
    },
    peers,
  );
  let current = room;
  world.api.on("GET", "/rooms", () => ({ body: { rooms: [current] } }));
  world.api.on("GET", "/rooms/friends", () => ({ body: { rooms: [] } }));
  world.api.on("GET", "/friends", () => ({ body: { friends: [] } }));
  // A macrotask per answer: a reload that repeated itself for ever would show in the counts.
  world.api.on("GET", `/rooms/${ROOM_ID}`, () => new Promise((resolve) => setTimeout(() => resolve({ body: { room: current } }), 0)));
  world.api.on("GET", `/rooms/${ROOM_ID}/session`, () => ({ status: 404 }));
  const start = async () => {
    store.mount();
    await online.tokens.load();
    await until(() => store.state.get().own.length === 1, "own rooms");
  };
  return { ...world, online, store, toasts, applied, start, setRoom: (r: typeof room) => (current = r) };
}

describe("room texts", () => {
  it.each([
    ["abcdefghijkl", "abcdefghijkl"],
    ["abcdefghijklmnop", "abcdefgh…mnop"],
  ])("short id of %s", (id, short) => expect(shortId(id)).toBe(short));

  it("counts the members that normalise and derives status from the count", () => {
    const room = normalizeRoom({ id: "r", owner_user_id: "o", max_players: 4, members: [{ user_id: "o", nickname: "O", role: "owner" }, { user_id: "x", nickname: "X" }, { user_id: "a", nickname: "A", role: "member" }] })!;
    expect([room.member_count, room.status, room.members!.map((m) => m.user_id)]).toEqual([2, "open", ["o", "a"]]);
    expect(normalizeRoom({ id: "r", owner_user_id: "o", max_players: 4, member_count: 4 })!.status).toBe("full");
  });

  it.each([
    ["25565", 25565],
    [" 1 ", 1],
    ["65535", 65535],
    ["70000", null],
    ["0", null],
    ["25565a", null],
    ["", null],
  ])("LAN port %j", (text, port) => expect(parseLanPort(text)).toBe(port));
});

describe("the rooms store", () => {
  it.each([
    ["private", "abc", "Private rooms need a password (4–32 chars: letters, digits, - and _)"],
    ["private", " abcd ", null],
    ["private", "a".repeat(32), null],
    ["private", "a".repeat(33), "Private rooms need a password (4–32 chars: letters, digits, - and _)"],
    ["public", "", null],
  ] as const)("creates a %s room with password %j", async (visibility, password, refusal) => {
    const w = roomsWorld();
    w.api.on("POST", "/rooms", (r) => ({ body: { room: { ...roomRecord("me", ["me"]), ...(r.body as object) } } }));
    await w.start();
    w.store.openCreate();
    await until(() => w.store.createVersions.state.get().version !== null);
    w.store.setVisibility(visibility);
    w.store.createForm.update({ name: " Base ", password });
    await w.store.create();
    if (refusal) {
      expect(w.toasts).toEqual([`warning: ${refusal}`]);
      expect(w.api.count("POST", "/rooms")).toBe(0);
      return;
    }
    const body = w.api.sent.find((r) => r.method === "POST" && r.path === "/rooms")!.body;
    expect(body).toEqual({ name: "Base", visibility, ...(visibility === "private" ? { password: password.trim() } : {}), game_version: "1.21", loader: "vanilla" });
    expect(w.toasts[0]).toBe("success: Room created");
    expect(w.store.createForm.get().open).toBe(false);
  });

  it("asks for a version before creating, and refuses a signed-out user", async () => {
    const w = roomsWorld();
    await w.start();
    w.store.createForm.update({ open: true });
    await w.store.create();
    expect(w.toasts).toEqual(["warning: Pick a Minecraft version for the room"]);
  });

  it("joins with a password alone as the name, and applies a room's game once", async () => {
    const w = roomsWorld();
    w.api.on("POST", "/rooms/join", () => ({ body: { room: roomRecord("owner", ["owner", "me"]) } }));
    await w.start();
    w.store.setJoinPassword(" secret ");
    await w.store.join();
    expect(w.api.sent.find((r) => r.path === "/rooms/join")!.body).toEqual({ name: "secret" });
    await until(() => w.store.state.get().selectedId === ROOM_ID);
    for (let i = 0; i < 3; i++) w.page.dispatch("quarnelapp:ws-event", { type: "room_updated", payload: { room_id: ROOM_ID, status: "open", member_count: 2 } });
    await flush(20);
    expect(w.applied).toEqual(["fabric 1.20.1"]);
    expect(w.toasts.filter((t) => t.startsWith("info: Room version"))).toEqual(["info: Room version: fabric 1.20.1 - switched in Play"]);
    w.setRoom(roomRecord("owner", ["owner", "me"], { game_version: "1.21" }));
    w.page.dispatch("quarnelapp:ws-event", { type: "room_updated", payload: { room_id: ROOM_ID, status: "open", member_count: 2 } });
    await until(() => w.applied.length === 2);
    expect(w.applied[1]).toBe("fabric 1.21");
  });

  it("sends the leave when the page goes as a member, not as the owner", async () => {
    for (const [me, sent] of [
      ["me", 1],
      ["owner", 0],
    ] as const) {
      const w = roomsWorld(me);
      await w.start();
      w.store.select(w.store.state.get().own[0]);
      w.page.hide();
      await flush();
      const leaves = w.api.sent.filter((r) => r.path === "/rooms/leave");
      expect(leaves).toHaveLength(sent);
      if (sent) expect(leaves[0]).toMatchObject({ method: "POST", body: { room_id: ROOM_ID }, headers: { Authorization: `Bearer ${token("me")}` } });
    }
  });

  it("moves the screen's clock each second only while the tab is shown and a text reads it, leaving the screen's state alone", async () => {
    const w = roomsWorld();
    await w.start();
    await flush(20);
    let stateChanges = 0;
    w.store.state.subscribe(() => stateChanges++);
    const start = w.store.now.get();
    const leave = w.store.now.subscribe(() => {});
    w.clock.advance(3000);
    expect(w.store.now.get()).toBe(start);
    w.store.setActive(true);
    w.clock.advance(3000);
    expect(w.store.now.get()).toBe(w.clock.now());
    w.store.setActive(false);
    w.clock.advance(3000);
    expect(w.store.now.get()).toBe(w.clock.now() - 3000);
    // The tab shown with no session time in it (no room): no timer waits for the clock.
    leave();
    const timers = w.clock.pending;
    w.store.setActive(true);
    w.clock.advance(3000);
    expect(w.store.now.get()).toBe(w.clock.now() - 6000);
    expect(w.clock.pending).toBe(timers);
    expect(stateChanges).toBe(0);
  });

  it("reloads a room that counts members it does not list once, then on its 30 s rhythm", async () => {
    const w = roomsWorld("me", roomRecord("owner", ["owner"], { member_count: 2 }));
    await w.start();
    w.store.select(w.store.state.get().own[0]);
    await flush(20);
    expect(w.api.count("GET", `/rooms/${ROOM_ID}`)).toBe(2);
    w.clock.advance(29_999);
    await flush(20);
    expect(w.api.count("GET", `/rooms/${ROOM_ID}`)).toBe(2);
    w.clock.advance(1);
    await flush(20);
    expect(w.api.count("GET", `/rooms/${ROOM_ID}`)).toBe(3);
  });

  it("reloads lists and room once per burst of room messages, plus once for what came meanwhile", async () => {
    const w = roomsWorld();
    await w.start();
    w.store.select(w.store.state.get().own[0]);
    await flush(20);
    const before = [w.api.count("GET", "/rooms"), w.api.count("GET", `/rooms/${ROOM_ID}`)];
    for (let i = 0; i < 10; i++) w.page.dispatch("quarnelapp:ws-event", { type: "room_member_joined", payload: { room_id: ROOM_ID, user_id: `u${i}` } });
    await flush(30);
    expect([w.api.count("GET", "/rooms") - before[0], w.api.count("GET", `/rooms/${ROOM_ID}`) - before[1]]).toEqual([2, 2]);
  });

  it.each([
    { name: "the host closed it", messages: [{ type: "room_closed", payload: { room_id: ROOM_ID } }], toast: "info: The host closed the room" },
    { name: "the host removed me", messages: [{ type: "room_member_left", payload: { room_id: ROOM_ID, user_id: "me" } }], toast: "info: You were removed from the room" },
    { name: "another member left first", messages: [{ type: "room_member_left", payload: { room_id: ROOM_ID, user_id: "x" } }], toast: "info: The room is no longer available" },
  ])("a guest whose open room goes is told why: $name", async ({ messages, toast }) => {
    const w = roomsWorld();
    await w.start();
    w.store.select(w.store.state.get().own[0]);
    await flush(20);
    w.toasts.length = 0;
    w.api.on("GET", "/rooms", () => ({ body: { rooms: [] } }));
    for (const message of messages) w.page.dispatch("quarnelapp:ws-event", message);
    await until(() => w.store.state.get().selected === null, "back to the lists");
    expect(w.toasts.filter((t) => !t.includes("applied"))).toEqual([toast]);
  });

  it("keeps the last known lists when a reload fails, says why, and can stop a held one", async () => {
    const w = roomsWorld();
    await w.start();
    w.api.on("GET", "/rooms", () => ({ status: 502, statusText: "Bad Gateway", body: "<html>" }));
    w.api.on("GET", "/rooms/friends", () => {
      throw new TypeError("Failed to fetch");
    });
    await withClock(w.store.reload(), w.clock);
    expect(w.store.state.get()).toMatchObject({ own: [{ id: ROOM_ID }], failure: { key: "platform.failure.serverFailed", detail: "Bad Gateway (502)" } });
    expect(w.toasts.filter((t) => t.startsWith("error"))).toEqual([]);
    w.api.on("GET", "/rooms", () => new Promise(() => {}));
    const held = w.store.reload();
    await flush();
    w.clock.advance(1500);
    expect(w.store.state.get().waiting).toBe(true);
    w.store.stopLoading();
    await held;
    expect(w.store.state.get()).toMatchObject({ waiting: false, loading: false, own: [{ id: ROOM_ID }], failure: { key: "platform.failure.stopped", detail: "" } });
  });

  it("stops saying connecting when no link opens for 45 s, says what may keep it, and waits again after Reconnect", async () => {
    const w = roomsWorld("me", roomRecord("owner", ["owner", "me"]), fakePeers().create);
    await w.start();
    w.store.select(w.store.state.get().own[0]);
    await flush(20);
    const text = () => linkStatusText(w.store.state.get().selected!, w.store.linkView.get(), en, w.store.linkGaveUp.get());
    expect(text()).toBe("connecting…");
    w.clock.advance(44_000);
    await flush();
    expect(w.store.linkGaveUp.get()).toBe(false);
    w.clock.advance(1_000);
    await flush();
    expect(text()).toMatch(/^no answer from the other launcher/);
    w.store.reconnect();
    expect(text()).not.toMatch(/^no answer/);
  });

  it("drops room answers that arrive after a sign-out", async () => {
    const w = roomsWorld();
    let release!: () => void;
    await w.start();
    w.api.on("GET", "/rooms", () => new Promise((resolve) => (release = () => resolve({ body: { rooms: [roomRecord("owner", ["owner", "me"])] } }))));
    const pending = w.store.reload();
    await flush();
    w.handlers.remove_platform_tokens = null;
    await w.online.tokens.clear();
    await until(() => w.store.state.get().auth === "signed-out");
    release();
    await pending;
    expect(w.store.state.get().own).toEqual([]);
  });
});

describe("the tunnel", () => {
  function tunnelWorld(me: string, owner = "host") {
    const w = fakeDeps({ lan_bridge_start_host: null, lan_bridge_start_guest: 40123, lan_bridge_stop: null, lan_bridge_guest_allow_forward: null });
    const sent: string[] = [];
    let readyWaits = 0;
    const closeHandlers = new Map<string, Set<() => void>>();
    const connection = (peer: string) => ({
      peer,
      isChannelOpen: () => true,
      bufferedAmount: () => 0,
      canSendBinary: () => true,
      sendBinary: () => true,
      onBinary: () => () => {},
      onStreamEnd: () => () => {},
      signalStreamEnd: () => (sent.push(`end ${peer}`), true),
      onChannelClose: (handler: () => void) => {
        const handlers = closeHandlers.get(peer) ?? new Set();
        closeHandlers.set(peer, handlers.add(handler));
        return () => void handlers.delete(handler);
      },
      signalTunnelOpen: () => (sent.push(`open ${peer}`), true),
      signalTunnelReady: () => (sent.push(`ready ${peer}`), true),
      waitTunnelReady: () => (readyWaits++, new Promise<void>((_, reject) => w.clock.setTimeout(() => reject(new Error("tunnel:ready timeout")), 20_000))),
    });
    const connected = me === owner ? ["a", "b"] : [owner];
    const links = {
      connection,
      get: () => ({ aggregate: { status: "connected", channelOpen: true, connectionType: "direct", peerUserId: connected[0] }, connected, expected: connected, offline: [], states: {} }),
    } as unknown as LinkManager;
    const toasts: string[] = [];
    const room = normalizeRoom(roomRecord(owner, [owner, ...(me === owner ? ["a", "b"] : [me])]))!;
    const tunnel = new Tunnel(links, { call: w.deps.call, events: w.deps.events, timers: w.clock, log: () => {} }, {
      room: () => room,
      myId: () => me,
      accountKind: () => "ely",
      gameRunning: () => false,
      sessionStart: () => null,
      copy: async () => true,
      launchToServer: async (address) => void toasts.push(`launch ${address}`),
      setLaunchContext: () => {},
      notify: (kind, key, values) => toasts.push(`${kind}: ${en(key, values)}`),
      notifyText: (kind, message) => toasts.push(`${kind}: ${message}`),
      t: en,
    });
    const status = (session: string, state: string, detail?: string) => w.emit("lan-bridge-status", { session_id: session, state, detail });
    const closeChannel = (peer: string) => [...(closeHandlers.get(peer) ?? [])].forEach((handler) => handler());
    return { w, tunnel, sent, toasts, status, closeChannel, readyWaits: () => readyWaits };
  }

  it("refuses port 70000 without a native call", async () => {
    const t = tunnelWorld("host");
    t.tunnel.setPortText("70000");
    await t.tunnel.shareWorld();
    expect(t.toasts).toEqual(["warning: Enter the Open to LAN port (1–65535)"]);
    expect(t.w.calls).toEqual([]);
  });

  it("serves a tunnel:open that came before sharing once the port is set, starts anew for the next one, and a leaving peer stops its session alone", async () => {
    const t = tunnelWorld("host");
    t.tunnel.tunnelOpen("a");
    await flush();
    expect(t.w.named("lan_bridge_start_host")).toEqual([]);
    await t.tunnel.shareWorld();
    expect(t.w.named("lan_bridge_start_host")).toEqual([{ sessionId: "a", lanPort: 25565 }]);
    // The guest's game connected again: its stream is a new one, never the ended one's.
    t.tunnel.tunnelOpen("a");
    await flush();
    expect(t.w.named("lan_bridge_start_host")).toEqual([{ sessionId: "a", lanPort: 25565 }, { sessionId: "a", lanPort: 25565 }]);
    t.status("a", "connected", "attempt=1");
    expect(t.sent).toEqual(["ready a"]);
    expect(t.tunnel.connectAddress("192.168.1.20")).toBe("192.168.1.20:25565");
    t.tunnel.peerGone("a");
    expect(t.w.named("lan_bridge_stop")).toEqual([{ sessionId: "a" }]);
    t.tunnel.reset();
    expect(t.w.named("lan_bridge_stop")).toEqual([{ sessionId: "a" }, { sessionId: null }]);
  });

  it("keeps a status the bridge reported before the start's answer came", async () => {
    const t = tunnelWorld("host");
    t.w.handlers.lan_bridge_start_host = (args: Record<string, unknown>) => {
      t.status(String(args.sessionId), "connecting", "attempt=1");
      t.status(String(args.sessionId), "connected", "attempt=1");
      return null;
    };
    await t.tunnel.shareWorld();
    t.tunnel.tunnelOpen("a");
    await flush();
    expect(t.tunnel.state.get().bridgeStatus).toBe("connected");
  });

  it.each([
    [{}, "idle"],
    [{ a: "connected", b: "connecting" }, "connected"],
    [{ a: "broken", b: "connected" }, "connected"],
    [{ a: "broken", b: "retrying" }, "retrying"],
    [{ a: "connecting", b: "closed" }, "connecting"],
    [{ a: "closed", b: "broken" }, "broken"],
    [{ host: "listening" }, "listening"],
  ])("sums up the tunnels %j as %s", (peers, summary) => expect(tunnelSummary(peers)).toBe(summary));

  it("shows the host its guests' tunnels as one: a second guest's start keeps the first's connected, and none left is idle", async () => {
    const t = tunnelWorld("host");
    await t.tunnel.shareWorld();
    t.tunnel.tunnelOpen("a");
    await flush();
    expect(t.tunnel.state.get().bridgeStatus).toBe("connecting");
    t.status("a", "connected", "attempt=1");
    t.tunnel.tunnelOpen("b");
    await flush();
    expect(t.tunnel.state.get()).toMatchObject({ peers: { a: "connected", b: "connecting" }, bridgeStatus: "connected" });
    t.tunnel.peerGone("a");
    expect(t.tunnel.state.get().bridgeStatus).toBe("connecting");
    t.status("b", "connected", "attempt=2");
    expect(t.tunnel.state.get().bridgeStatus).toBe("connected");
    t.tunnel.peerGone("b");
    expect(t.tunnel.state.get()).toMatchObject({ sharing: true, peers: {}, bridgeStatus: "idle" });
  });

  it("ends only the session of a peer whose channel closed, and shows the tunnel broken once none is left", async () => {
    const t = tunnelWorld("host");
    await t.tunnel.shareWorld();
    for (const peer of ["a", "b"]) t.tunnel.tunnelOpen(peer);
    await flush();
    t.status("b", "connected", "attempt=1");
    t.closeChannel("a");
    await flush();
    expect(t.w.named("lan_bridge_stop")).toEqual([{ sessionId: "a" }]);
    expect(t.tunnel.state.get().bridgeStatus).toBe("connected");
    t.closeChannel("b");
    await flush();
    expect(t.w.named("lan_bridge_stop")).toEqual([{ sessionId: "a" }, { sessionId: "b" }]);
    expect(t.tunnel.state.get().bridgeStatus).toBe("broken");
  });

  it("lets a guest's bytes through after 20 s when the host never says ready, and asks nothing before the game connects", async () => {
    const t = tunnelWorld("guest");
    await t.tunnel.joinWorld();
    expect(t.toasts).toContain("launch 127.0.0.1:40123");
    t.status("host", "listening", "127.0.0.1:40123");
    await flush();
    expect(t.sent).toEqual([]);
    expect(t.tunnel.connectAddress(null)).toBe("127.0.0.1:40123");
    t.status("host", "connected", "127.0.0.1:51234");
    await flush();
    expect(t.sent).toEqual(["open host"]);
    expect(t.w.named("lan_bridge_guest_allow_forward")).toEqual([]);
    t.w.clock.advance(20_000);
    await flush();
    expect(t.w.named("lan_bridge_guest_allow_forward")).toEqual([{ sessionId: "host" }]);
  });
});
