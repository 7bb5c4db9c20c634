import { describe, expect, it, vi } from "vitest";
import { notificationText } from "../src/api/notification-text";
import { normalizeRoom, roomList, visibleTo } from "../src/api/room-records";
import { joinBody } from "../src/api/rooms";
import { Online } from "../src/api/online";
import { translate } from "../src/i18n";
import { FriendsStore, friendsView } from "../src/state/online/friends";
import { lastSeenText, sessionTimeText } from "../src/state/online/times";
import { deferred, fakeDeps } from "./fake-deps";
import { flush, token, until, withClock } from "./online-fixture";

const en = (key: string, values?: Record<string, unknown>) => translate("en", key, values);
const NOW = Date.parse("2024-06-20T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const MIN = 60_000;

describe("relative times", () => {
  it.each([
    [null, "hasn't been online recently"],
    ["not a date", "hasn't been online recently"],
    [ago(-5 * MIN), "just now"],
    [ago(59 * MIN), "59 min ago"],
    [ago(60 * MIN), "1 h ago"],
    [ago(13 * 24 * 60 * MIN), "13 d ago"],
    [ago(14 * 24 * 60 * MIN), "Jun 6"],
  ])("last seen %s", (at, text) => expect(lastSeenText(at, "en", NOW, en)).toBe(text));

  it.each([
    [ago(4_000), "4 sec"],
    [ago(61_000), "1 min 1 sec"],
    [ago(3_720_000), "1 h 2 min"],
    [ago(-9_000), "0 sec"],
  ])("session since %s", (at, text) => expect(sessionTimeText(at, NOW, en)).toBe(text));
});

describe("rooms and notifications as the friends screen reads them", () => {
  const member = (id: string, role?: string) => ({ user_id: id, nickname: id.toUpperCase(), role });
  it("reads rooms leniently and hides a friend's private room from outsiders", () => {
    const full = normalizeRoom({ room_id: "r1", owner: { id: "o" }, maxPlayers: 4, members: [member("o", "owner"), member("a", "member"), member("b"), member("c", "member"), member("d", "member")] });
    expect(full).toMatchObject({ id: "r1", owner_user_id: "o", member_count: 4, status: "full", visibility: null });
    expect(full!.members!.map((m) => m.user_id)).toEqual(["o", "a", "c", "d"]);
    expect(normalizeRoom({ id: "x", owner_user_id: "o", max_players: 4 })).toBeNull();
    const secret = normalizeRoom({ id: "r2", owner_user_id: "o", max_players: 4, member_count: 1, is_private: "1", members: [member("m", "member")] })!;
    expect(secret.visibility).toBe("private");
    expect([visibleTo(secret, "o"), visibleTo(secret, "m"), visibleTo(secret, "z")]).toEqual([true, true, false]);
    expect(roomList({ friends_rooms: [{ id: "a", owner_user_id: "o", max_players: 2, member_count: 0 }, { id: "broken" }] }).map((r) => r.id)).toEqual(["a"]);
  });

  it.each([
    ["0f8fd1b5-3c1e-4a55-9d39-2b0c4e6f7a81", "", { room_id: "0f8fd1b5-3c1e-4a55-9d39-2b0c4e6f7a81" }],
    ["0F8FD1B5-3C1E-4A55-9D39-2B0C4E6F7A81", "pw", { room_id: "0F8FD1B5-3C1E-4A55-9D39-2B0C4E6F7A81", password: "pw" }],
    [" Base ", "pw", { name: "Base", password: "pw" }],
    ["0f8fd1b5-3c1e-6a55-9d39-2b0c4e6f7a81", "", { name: "0f8fd1b5-3c1e-6a55-9d39-2b0c4e6f7a81" }],
  ])("joining %s", (text, password, body) => expect(joinBody(text, password)).toEqual(body));

  it.each([
    ["friend_request", { from_nickname: "Alex" }, "Friend request from Alex"],
    ["friend_accept", { friend_nickname: "Bo" }, "Bo accepted your friend request"],
    ["room_invite", {}, " invited you to a room"],
    ["achievement", { code: "hour_played", title: "x" }, "Achievement: Time flies"],
    ["achievement", { code: "mystery", title: "Secret" }, "Achievement: Secret"],
    ["achievement", { code: "mystery" }, "Achievement: mystery"],
    ["maintenance", { from_nickname: "Alex" }, "System notification"],
  ])("notification %s %j", (type, payload, text) => expect(notificationText(type, payload, en)).toBe(text));
});

function friendsWorld() {
  const world = fakeDeps(
    {
      get_platform_api_base: "http://api.test",
      get_platform_tokens: { access_token: token("me"), refresh_token: "r1" },
    },
    { "quarnelapp:api_nickname_v1": "Me" },
  );
  const toasts: string[] = [];
  const online = new Online(world.deps, { activityInput: () => ({ gameStatus: "idle", tab: "friends", instanceName: null }), t: en, toast: () => {}, sessionEnded: () => {} });
  const store = new FriendsStore(online, world.deps, {
    notify: (kind, key, values) => toasts.push(`${kind}: ${en(key, values)}`),
    notifyFailure: (failure) => toasts.push(`error: ${en(failure.key)} | ${failure.detail}`),
    openRooms: () => toasts.push("rooms tab"),
  });
  world.api.on("GET", "/presence/friends", () => ({ body: { presence: [{ user_id: "f1", online: false, last_seen: "2024-06-01T00:00:00Z" }] } }));
  world.api.on("GET", "/rooms/friends", () => ({ body: { rooms: [] } }));
  world.api.on("GET", "/friends/requests", () => ({ body: { incoming_requests: [] } }));
  return { ...world, online, store, toasts };
}

describe("the friends store", () => {
  it("moves its clock each second only while a text reads it and the page is visible, leaving the screen's state alone", () => {
    const w = friendsWorld();
    const page = { hidden: false };
    vi.stubGlobal("document", page);
    try {
      const off = w.store.mount();
      const now = () => w.store.now.get();
      // Nothing reads the clock yet (signed out, nobody listed): no timer waits for it.
      const timers = w.clock.pending;
      w.clock.advance(3000);
      expect(now()).toBe(w.clock.now() - 3000);
      expect(w.clock.pending).toBe(timers);
      const leave = w.store.now.subscribe(() => {});
      expect(now()).toBe(w.clock.now());
      // A tick renders only the texts that read the clock, never the whole screen.
      let stateChanges = 0;
      w.store.state.subscribe(() => stateChanges++);
      w.clock.advance(1000);
      expect(now()).toBe(w.clock.now());
      page.hidden = true;
      w.clock.advance(1000);
      const stopped = now();
      w.clock.advance(10_000);
      expect(now()).toBe(stopped);
      page.hidden = false;
      w.page.show();
      w.page.show();
      expect(now()).toBe(w.clock.now());
      w.clock.advance(1000);
      expect(now()).toBe(w.clock.now());
      expect(stateChanges).toBe(0);
      // The last text gone, the clock stops again.
      leave();
      w.clock.advance(5000);
      expect(now()).toBe(w.clock.now() - 5000);
      expect(w.clock.pending).toBe(timers);
      w.store.now.subscribe(() => {});
      off();
      w.clock.advance(5000);
      expect(now()).toBe(w.clock.now() - 5000);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("keeps the known last-seen time when a friend goes offline without one, and refuses adding oneself without a call", async () => {
    const w = friendsWorld();
    w.api.on("GET", "/friends", () => ({ body: { friends: [{ user_id: "f1", nickname: "Alex" }] } }));
    w.store.mount();
    await w.online.tokens.load();
    await until(() => w.store.state.get().friends.length === 1);
    const push = (type: string, payload: Record<string, unknown>) => w.page.dispatch("quarnelapp:ws-event", { type, payload });
    push("user_online", { user_id: "f1" });
    expect(w.store.state.get().presence.f1).toMatchObject({ online: true, last_seen: "2024-06-01T00:00:00Z" });
    push("user_offline", { user_id: "f1" });
    expect(w.store.state.get().presence.f1).toMatchObject({ online: false, last_seen: "2024-06-01T00:00:00Z" });
    push("user_offline", { user_id: "f1", last_seen: 0 });
    expect(w.store.state.get().presence.f1.last_seen).toBe("1970-01-01T00:00:00.000Z");

    const before = w.api.sent.length;
    w.store.setNickname("  Me ");
    await w.store.add();
    expect(w.toasts).toEqual(["warning: You cannot send a request to yourself"]);
    expect(w.api.sent.length).toBe(before);
  });

  it("lands the newest reload whatever order the answers come in, and one burst of messages costs one reload more", async () => {
    const w = friendsWorld();
    const answers: { resolve(v: { body: unknown }): void }[] = [];
    w.api.on("GET", "/friends", () => {
      const d = deferred<{ body: unknown }>();
      answers.push(d);
      return d.promise;
    });
    w.store.mount();
    await w.online.tokens.load();
    await until(() => answers.length === 1);
    const second = w.store.reload();
    await until(() => answers.length === 2);
    answers[1].resolve({ body: { friends: [{ user_id: "new", nickname: "Newer" }] } });
    await second;
    answers[0].resolve({ body: { friends: [{ user_id: "old", nickname: "Older" }] } });
    await flush();
    expect(w.store.state.get().friends.map((f) => f.user_id)).toEqual(["new"]);

    for (let i = 0; i < 6; i++) w.page.dispatch("quarnelapp:ws-event", { type: "friend_request_created", payload: {} });
    await until(() => answers.length === 3);
    for (let i = 0; i < 6; i++) w.page.dispatch("quarnelapp:ws-event", { type: "friend_removed", payload: {} });
    answers[2].resolve({ body: { friends: [] } });
    await until(() => answers.length === 4);
    answers[3].resolve({ body: { friends: [] } });
    await flush();
    expect(answers).toHaveLength(4);
  });

  it.each([
    { name: "HTTP 500", route: () => ({ status: 500, body: { error: "internal server error" } }), key: "platform.failure.serverFailed", detail: "internal server error (500)" },
    { name: "a broken body", route: () => ({ body: "{ not json" }), key: "platform.failure.badAnswer", detail: expect.stringMatching(/JSON|token|property/i) },
    {
      name: "a refused connection",
      route: () => {
        throw new Error("error sending request for url (http://api.test/friends): Failed to connect to 127.0.0.1 port 9: Connection refused");
      },
      key: "platform.failure.unreachable",
      detail: expect.stringContaining("Connection refused"),
    },
    {
      name: "a time-out",
      route: () => {
        throw new Error("error sending request for url (http://api.test/friends): Operation timed out after 10001 milliseconds");
      },
      key: "platform.failure.timedOut",
      detail: expect.stringContaining("timed out"),
    },
  ])("after $name, keeps the last known friends and presence, says why and never calls anyone offline it does not know", async ({ route, key, detail }) => {
    const w = friendsWorld();
    w.api.on("GET", "/friends", () => ({ body: { friends: [{ user_id: "f1", nickname: "Alex" }, { user_id: "f2", nickname: "Bo" }] } }));
    w.api.on("GET", "/presence/friends", () => ({ body: { presence: [{ user_id: "f1", online: true, last_seen: null }] } }));
    w.store.mount();
    await w.online.tokens.load();
    await until(() => w.store.state.get().friends.length === 2 && !w.store.state.get().loading);
    expect(friendsView(w.store.state.get()).offline.map((r) => r.friend.nickname)).toEqual(["Bo"]);
    for (const path of ["/friends", "/presence/friends", "/rooms/friends"]) w.api.on("GET", path, route);
    await withClock(w.store.reload(), w.clock);
    const s = w.store.state.get();
    expect(s.failure).toEqual({ key, detail });
    expect(s.friends.map((f) => f.nickname)).toEqual(["Alex", "Bo"]);
    const view = friendsView(s);
    expect([view.online, view.offline, view.unknown].map((rows) => rows.map((r) => r.friend.nickname))).toEqual([["Alex"], [], ["Bo"]]);
    expect(view.counts).toEqual({ all: 2, online: 1, offline: 0 });
    // The list says it in place: no toast of raw text besides.
    expect(w.toasts).toEqual([]);
  });

  it("with the server unreachable from the start, lists nobody as offline and says the list could not be reached", async () => {
    const w = friendsWorld();
    for (const path of ["/friends", "/friends/requests", "/presence/friends", "/rooms/friends"])
      w.api.on("GET", path, () => {
        throw new TypeError("Failed to fetch");
      });
    w.store.mount();
    await w.online.tokens.load();
    await until(() => w.store.state.get().loading);
    await withClock(w.store.reload(), w.clock);
    expect(w.store.state.get()).toMatchObject({ friends: [], presenceKnown: false, failure: { key: "platform.failure.unreachable", detail: "Failed to fetch" } });
    expect(w.api.count("GET", "/friends")).toBeGreaterThanOrEqual(3);
  });

  it("a held list gives up after 10 s, tried once, says it waits from 1.5 s and can be stopped sooner", async () => {
    const w = friendsWorld();
    w.api.on("GET", "/friends", () => ({ body: { friends: [{ user_id: "f1", nickname: "Alex" }] } }));
    w.store.mount();
    await w.online.tokens.load();
    await until(() => w.store.state.get().friends.length === 1 && !w.store.state.get().loading);
    const timeouts: (number | undefined)[] = [];
    const http = w.deps.apiHttp;
    w.deps.apiHttp = (url, init) => (timeouts.push(init.timeoutMs), http(url, init));
    w.api.on("GET", "/friends", () => new Promise(() => {}));
    const held = w.store.reload();
    await flush();
    expect(w.store.state.get().waiting).toBe(false);
    w.clock.advance(1500);
    expect(w.store.state.get().waiting).toBe(true);
    w.store.stopLoading();
    await held;
    expect(w.store.state.get()).toMatchObject({ waiting: false, loading: false, friends: [{ nickname: "Alex" }], failure: { key: "platform.failure.stopped", detail: "" } });
    expect(timeouts.filter((t) => t !== undefined)).toEqual(timeouts.map(() => 10_000));
    expect(w.api.count("GET", "/friends")).toBe(2);
  });

  it("tells a failed action in the page's words with the server's reason beneath", async () => {
    const w = friendsWorld();
    w.api.on("GET", "/friends", () => ({ body: { friends: [] } }));
    w.api.on("POST", "/friends/requests", () => ({ status: 502, statusText: "Bad Gateway", body: "<html>bad gateway</html>" }));
    w.store.mount();
    await w.online.tokens.load();
    await until(() => w.store.state.get().auth === "signed-in");
    w.store.setNickname("Alex");
    await w.store.add();
    expect(w.toasts).toEqual(["error: The Quarnel server ran into an error | Bad Gateway (502)"]);
  });

  it("sorts online friends first, then by nickname, filters and searches, and shows friends' public rooms", () => {
    const rooms = [
      normalizeRoom({ id: "pub", owner_user_id: "f2", max_players: 4, member_count: 2, visibility: "public", members: [{ user_id: "f3", nickname: "c", role: "member" }] })!,
      normalizeRoom({ id: "priv", owner_user_id: "f1", max_players: 4, member_count: 1, visibility: "private" })!,
    ];
    const view = friendsView({
      auth: "signed-in",
      myId: "me",
      myNickname: "Me",
      friends: [
        { user_id: "f1", nickname: "bravo" },
        { user_id: "f2", nickname: "Zulu" },
        { user_id: "f3", nickname: "alpha" },
        { user_id: "f4", nickname: "Charlie" },
      ],
      requests: [],
      presence: { f2: { user_id: "f2", online: true, last_seen: null, activity: null }, f4: { user_id: "f4", online: true, last_seen: null, activity: null } },
      rooms,
      presenceKnown: true,
      loading: false,
      waiting: false,
      failure: null,
      search: "",
      filter: "all",
      nickname: "",
      busy: [],
    });
    expect(view.rows.map((r) => r.friend.nickname)).toEqual(["Charlie", "Zulu", "alpha", "bravo"]);
    expect(view.counts).toEqual({ all: 4, online: 2, offline: 2 });
    expect(view.visibleRooms.map((r) => r.id)).toEqual(["pub"]);
    expect(view.rows.filter((r) => r.room).map((r) => r.friend.user_id)).toEqual(["f2", "f3"]);
  });
});
