import { describe, expect, it } from "vitest";
import { activityLabel, deriveActivity, roomNickname, serverDisplay, type ActivityInput } from "../src/api/activity";
import { socketUrl } from "../src/api/base-url";
import { normalizeIncoming } from "../src/api/messages";
import { fetchFriendsPresence, PresenceHeartbeat } from "../src/api/presence";
import type { Presence } from "../src/api/presence-records";
import { RealtimeSocket, type OutgoingMessage } from "../src/api/socket";
import { translate } from "../src/i18n";
import { flush, onlineFixture, token, until } from "./online-fixture";

const signedInSocket = async (random = 0.5) => {
  const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
  f.deps.random = () => random;
  const socket = new RealtimeSocket(f.client, f.deps);
  const unmount = socket.mount();
  await f.tokens.load();
  await until(() => f.sockets.length === 1, "a socket");
  return { ...f, socket, unmount, last: () => f.sockets.at(-1)! };
};

// Moves the clock in half seconds until the next socket is made; how long that took.
async function reconnectAfter(f: { sockets: unknown[]; clock: { advance(ms: number): void } }): Promise<number> {
  const count = f.sockets.length;
  let waited = 0;
  await flush(2);
  while (f.sockets.length === count) {
    f.clock.advance(500);
    waited += 500;
    await flush(2);
    if (waited > 120_000) throw new Error("no reconnect");
  }
  return waited;
}

const wsEvents = (f: { page: { dispatched: { event: string; detail: unknown }[] } }) =>
  f.page.dispatched.filter((d) => d.event === "quarnelapp:ws-event").map((d) => d.detail);

describe("the socket", () => {
  it.each([
    ["https://api.quarnel.app", "wss://api.quarnel.app/ws"],
    ["http://127.0.0.1:8787/", "ws://127.0.0.1:8787/ws"],
    ["api.example:9000", "ws://api.example:9000/ws"],
  ])("%s gives %s", (base, url) => expect(socketUrl(base)).toBe(url));

  it("opens with the token subprotocol, beats every 25 s and hands normalised messages to the screens", async () => {
    const f = await signedInSocket();
    expect(f.last().url).toBe("ws://api.test/ws");
    expect(f.last().protocols).toEqual(["quarnelapp.bearer", f.tokens.access()]);
    expect(f.socket.currentStatus()).toBe("connecting");
    f.last().open();
    expect(f.page.dispatched.filter((d) => d.event === "quarnelapp:ws-status").map((d) => d.detail)).toEqual(["connecting", "connected"]);
    f.clock.advance(25_000);
    f.clock.advance(25_000);
    expect(f.last().sent).toEqual([
      { type: "heartbeat", payload: {} },
      { type: "heartbeat", payload: {} },
    ]);
    f.last().push("not json");
    f.last().push({ type: "presence_updated", payload: { presence: { user_id: "u2" } } });
    f.last().push({ type: "presence_updated", payload: { userId: "u2", online: true, lastSeen: 0 } });
    f.last().push({ type: "room_updated", payload: { roomId: "r1", status: "open", memberCount: 2, is_private: " YES ", session: { startedAt: "2024-01-01T00:00:00Z" } } });
    f.last().push({ type: "room_updated", payload: { room_id: "r2", status: 3 } });
    f.last().push({ type: "friend_removed", payload: { user_id: "u3" }, extra: 1 });
    expect(wsEvents(f)).toEqual([
      { type: "presence_updated", payload: { presence: { user_id: "u2", online: true, last_seen: "1970-01-01T00:00:00.000Z", activity: null } } },
      {
        type: "room_updated",
        payload: { room_id: "r1", status: "open", member_count: 2, name: null, visibility: "private", invite_only: null, session_started_at: "2024-01-01T00:00:00Z" },
      },
      { type: "friend_removed", payload: { user_id: "u3" }, extra: 1 },
    ]);
  });

  it("keeps the last 64 signalling messages while closed and sends them in order once open; heartbeats are lost", async () => {
    const f = await signedInSocket();
    const offer = (i: number): OutgoingMessage => ({ type: "offer", payload: { to_user_id: "u2", room_id: "r", sdp: String(i) } });
    for (let i = 0; i < 70; i++) expect(f.socket.send(offer(i))).toBe(false);
    expect(f.socket.send({ type: "heartbeat", payload: {} })).toBe(false);
    f.last().open();
    expect(f.last().sent).toEqual(Array.from({ length: 64 }, (_, i) => offer(i + 6)));
    expect(f.socket.send(offer(99))).toBe(true);
  });

  it("closes before open never sign out: one forced refresh per run of them, growing pauses, the live updates away until one opens", async () => {
    const f = await signedInSocket();
    let n = 0;
    f.api.on("POST", "/auth/refresh", () => ({ body: { access_token: token("u1", 7_200_000 + ++n), refresh_token: `r${n + 1}` } }));
    const delays: number[] = [];
    for (let closes = 0; closes < 6; closes++) {
      f.last().drop();
      delays.push(await reconnectAfter(f));
      expect(f.socket.away.get()).toBe(true);
    }
    // The refreshed tokens start the next socket at once; then 2.5 s doubling.
    expect(delays).toEqual([0, 2500, 5000, 10000, 20000, 30000]);
    expect(f.api.count("POST", "/auth/refresh")).toBe(1);
    expect(f.tokens.access()).not.toBeNull();
    f.last().open();
    expect(f.socket.away.get()).toBe(false);
    // A new run after an open asks for fresh tokens again; a refusal of that refresh ends the
    // sign-in, and says so.
    f.api.on("POST", "/auth/refresh", () => ({ status: 401, body: { error: "invalid refresh token" } }));
    let ended = 0;
    f.client.onSessionEnded(() => ended++);
    f.last().drop();
    await reconnectAfter(f);
    f.last().drop();
    await until(() => f.tokens.access() === null, "signed out");
    expect(ended).toBe(1);
    expect(f.api.count("POST", "/auth/refresh")).toBe(2);
    expect(f.socket.currentStatus()).toBe("disconnected");
    expect(f.socket.away.get()).toBe(false);
  });

  it("an outage (refresh failing in transport) keeps the user and backs off from 2.5 s to 30 s", async () => {
    const f = await signedInSocket();
    f.api.on("POST", "/auth/refresh", () => {
      throw new TypeError("Failed to fetch");
    });
    f.last().drop();
    // Three refresh tries (0.75 s + 1.5 s apart) after the first close, then only reconnects.
    await until(() => f.api.count("POST", "/auth/refresh") === 1);
    f.clock.advance(750);
    await until(() => f.api.count("POST", "/auth/refresh") === 2);
    f.clock.advance(1500);
    await until(() => f.api.count("POST", "/auth/refresh") === 3);
    await flush();
    const delays: number[] = [await reconnectAfter(f)];
    for (let attempt = 1; attempt < 7; attempt++) {
      f.last().drop();
      delays.push(await reconnectAfter(f));
    }
    expect(delays).toEqual([2500, 5000, 10000, 20000, 30000, 30000, 30000]);
    expect(f.api.count("POST", "/auth/refresh")).toBe(3);
    expect(f.tokens.access()).not.toBeNull();
  });

  it("starts the back-off over after a minute open, and a sign-out stops reconnecting and empties the queue", async () => {
    const f = await signedInSocket();
    f.last().open();
    f.last().drop();
    expect(await reconnectAfter(f)).toBe(2500);
    f.last().open();
    f.last().drop();
    expect(await reconnectAfter(f)).toBe(5000);
    f.last().open();
    f.clock.advance(60_000);
    f.last().drop();
    expect(await reconnectAfter(f)).toBe(2500);

    f.socket.send({ type: "peer_ready", payload: { room_id: "r", user_id: "u1" } });
    await f.tokens.clear();
    expect(f.last().closedByPage).toBe(true);
    expect(f.socket.queued()).toEqual([]);
    const count = f.sockets.length;
    f.clock.advance(120_000);
    await flush();
    expect(f.sockets.length).toBe(count);
  });
});

describe("presence", () => {
  const input = (patch: Partial<ActivityInput>): ActivityInput => ({ gameStatus: "idle", tab: "friends", instanceName: "Pack", room: null, launch: null, ...patch });
  const room = { roomId: "r1", roomName: "Base", visibility: "private", memberNicknames: ["  zed", "", "alex ", "Bob"], sessionStartedAt: "2024-05-01T10:00:00Z" };

  it.each([
    { name: "in the launcher", input: input({}), expect: { kind: "launcher", launcher_tab: "friends", modpack_name: "Pack", started_at: null } },
    { name: "playing a pack", input: input({ gameStatus: "running", launch: { kind: "modpack", startedAt: "2024-05-01T11:00:00Z" } }), expect: { kind: "playing_modpack", started_at: "2024-05-01T11:00:00Z" } },
    { name: "playing in a room session", input: input({ gameStatus: "running", room }), expect: { kind: "playing_modpack", started_at: "2024-05-01T10:00:00Z", room_peer_name: "alex", room_member_nickname: "alex", room_id: "r1", room_visibility: "private" } },
    { name: "playing on a LAN server", input: input({ gameStatus: "running", launch: { kind: "server", serverAddress: " 127.0.0.1:25565 " } }), expect: { kind: "playing_server", server_name: "LAN", started_at: null } },
    { name: "a room world", input: input({ gameStatus: "running", room, launch: { kind: "room_world", worldName: null } }), expect: { kind: "playing_room_world", world_name: "Base", started_at: "2024-05-01T10:00:00Z" } },
  ])("$name", ({ input, expect: shape }) => {
    expect(deriveActivity(input)).toMatchObject(shape);
  });

  it("names the room after the alphabetically first member and LAN addresses as LAN", () => {
    expect(roomNickname(["  zed", "", "alex ", "Bob"])).toBe("alex");
    expect(roomNickname([" "])).toBeNull();
    expect(["127.0.0.1:40000", "mc.example.org", " "].map(serverDisplay)).toEqual(["LAN", "mc.example.org", null]);
  });

  const t = (key: string, values?: Record<string, unknown>) => translate("en", key, values);
  const online = (activity: Record<string, unknown> | null): Presence => ({ user_id: "u", online: true, last_seen: null, activity: activity as Presence["activity"] });
  const act = (kind: string, extra: Record<string, unknown> = {}) => online({ kind, launcher_tab: null, modpack_name: null, world_name: null, server_name: null, server_address: null, room_id: null, room_name: null, room_member_nickname: null, room_peer_name: null, room_visibility: null, started_at: null, ...extra });
  it.each<[string, Presence | null, string]>([
    ["none", null, "Offline"],
    ["offline", { user_id: "u", online: false, last_seen: null, activity: null }, "Offline"],
    ["online", online(null), "Online"],
    ["launcher", act("launcher"), "In launcher"],
    ["pack", act("playing_modpack", { modpack_name: "Create" }), "Playing modpack Create"],
    ["server by address", act("playing_server", { server_address: "127.0.0.1:5000" }), "Playing on LAN"],
    ["server", act("playing_server"), "Playing on a server"],
    ["world", act("playing_singleplayer_world", { room_name: " R " }), "Playing R"],
    ["room world with all", act("playing_room_world", { room_name: "Base", room_member_nickname: "Alex" }), "Playing Base with Alex in room Base"],
    ["room world bare", act("playing_room_world"), "Playing friend world"],
  ])("label: %s", (_, presence, text) => expect(activityLabel(presence, t)).toBe(text));

  it("heartbeats at once, every 25 s and on showing; offline only after one succeeded", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    let accept = false;
    f.api.on("POST", "/presence/heartbeat", () => (accept ? { body: { presence: { user_id: "u1", online: true } } } : { status: 503 }));
    f.api.on("POST", "/presence/offline", () => ({ body: {} }));
    const heartbeat = new PresenceHeartbeat(f.client, f.deps, () => deriveActivity(input({ tab: "play" })));
    heartbeat.mount();
    await f.tokens.load();
    await until(() => f.api.count("POST", "/presence/heartbeat") === 1);
    expect(f.api.sent[0].body).toMatchObject({ activity: { kind: "launcher", launcher_tab: "play" } });
    f.page.hide();
    await flush();
    expect(f.api.count("POST", "/presence/offline")).toBe(0);
    accept = true;
    f.page.show();
    await until(() => f.api.count("POST", "/presence/heartbeat") === 2);
    f.clock.advance(25_000);
    await until(() => f.api.count("POST", "/presence/heartbeat") === 3);
    f.page.hide();
    f.page.hide();
    await until(() => f.api.count("POST", "/presence/offline") === 1);
    await flush();
    expect(f.api.count("POST", "/presence/offline")).toBe(1);
  });

  it("reads friends' presence from either list key and drops invalid records; storage changes of other keys are ignored", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    await f.tokens.load();
    f.api.on("GET", "/presence/friends", () => ({ body: { presences: [{ user_id: "a", online: false, last_seen: "x" }, { user_id: "b" }, "junk"] } }));
    expect(await fetchFriendsPresence(f.client)).toEqual([{ user_id: "a", online: false, last_seen: "x", activity: null }]);

    const socket = new RealtimeSocket(f.client, f.deps);
    socket.mount();
    await until(() => f.sockets.length === 1);
    f.handlers.get_platform_tokens = () => ({ access_token: null, refresh_token: null });
    await f.tokens.clear();
    expect(f.sockets).toHaveLength(1);
    f.tokens.state.set({ loaded: true, access: token("u1"), refresh: "r1" });
    f.page.storage("game_console_persist_v2");
    await flush();
    expect(f.sockets).toHaveLength(1);
    f.page.storage("quarnelapp:api_nickname_v1");
    await until(() => f.sockets.length === 2);
  });
});

describe("normalising incoming messages", () => {
  it.each([
    ["not an object", 5, null],
    ["no type", { payload: {} }, null],
    ["presence without online", { type: "presence_updated", payload: { user_id: "u" } }, null],
    ["room update that is a full room", { type: "room_updated", payload: { id: "r", owner_user_id: "o", max_players: 4, members: [{ user_id: "a", nickname: "A", role: "owner" }, { user_id: "b", nickname: "B", role: "member" }, { user_id: "c", nickname: "C", role: "member" }, { user_id: "d", nickname: "D", role: "member" }] } }, { type: "room_updated", payload: { room_id: "r", status: "full", member_count: 4, name: null, visibility: null, invite_only: null, session_started_at: null } }],
    ["room update without a count", { type: "room_updated", payload: { room_id: "r", status: "open" } }, null],
  ])("%s", (_, message, expected) => expect(normalizeIncoming(message)).toEqual(expected));
});
