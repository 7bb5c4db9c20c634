import { describe, expect, it } from "vitest";
import { deleteAccount, loginAndPersist, logoutAccount, registerAndPersist } from "../src/api/account";
import { DiscordSignIn, DISCORD_TIMEOUT_MS } from "../src/api/discord";
import { ApiError } from "../src/api/errors";
import { LauncherSessionKeepAlive } from "../src/api/launcher-session";
import { PresenceHeartbeat } from "../src/api/presence";
import { deriveActivity } from "../src/api/activity";
import { deferred } from "./fake-deps";
import { flush, onlineFixture, token, until, withClock } from "./online-fixture";

const ACCESS_KEY = "quarnelapp:api_access_token_v1";
const REFRESH_KEY = "quarnelapp:api_refresh_token_v1";

describe("the token store", () => {
  it("decides nothing before the credential store answered, then moves old local-storage tokens into it", async () => {
    const old = token("u1");
    const f = onlineFixture({ storage: { [ACCESS_KEY]: old, [REFRESH_KEY]: "r-old" } });
    const read = deferred<unknown>();
    f.handlers.get_platform_tokens = () => read.promise;
    const loading = f.tokens.load();
    await flush();
    expect(f.tokens.state.get().loaded).toBe(false);
    read.resolve({ access_token: null, refresh_token: null });
    await loading;
    expect(f.tokens.state.get()).toEqual({ loaded: true, access: old, refresh: "r-old" });
    expect(f.credentials.get("refresh")).toBe("r-old");
    expect(f.store.has(ACCESS_KEY) || f.store.has(REFRESH_KEY)).toBe(false);
    expect(f.page.count("quarnelapp:api-auth-changed")).toBe(1);
  });

  it("keeps the old keys when the credential store refuses the move", async () => {
    const old = token("u1");
    const f = onlineFixture({ storage: { [ACCESS_KEY]: old, [REFRESH_KEY]: "r-old" } });
    f.handlers.set_platform_tokens = () => {
      throw "Не удалось сохранить токены Quarnel: store refused";
    };
    await f.tokens.load();
    expect(f.tokens.access()).toBe(old);
    expect(f.store.get(ACCESS_KEY)).toBe(old);
    expect(f.store.get(REFRESH_KEY)).toBe("r-old");
  });

  it("after a failed move a sign-out removes the old keys, so the next start stays signed out", async () => {
    const old = token("u1");
    const storage = { [ACCESS_KEY]: old, [REFRESH_KEY]: "r-old" };
    const f = onlineFixture({ storage });
    f.handlers.set_platform_tokens = () => {
      throw "Не удалось сохранить токены Quarnel: store refused";
    };
    await f.tokens.load();
    expect(f.tokens.access()).toBe(old);
    await f.tokens.clear();
    expect(f.store.has(ACCESS_KEY) || f.store.has(REFRESH_KEY)).toBe(false);

    const next = onlineFixture({ storage: Object.fromEntries(f.store) });
    await next.tokens.load();
    expect(next.tokens.state.get()).toEqual({ loaded: true, access: null, refresh: null });
  });

  it("a failed move is tried again at the next start and by the next store, which supersedes the old keys", async () => {
    const old = token("u1");
    const refused = () => {
      throw "Не удалось сохранить токены Quarnel: store refused";
    };
    const first = onlineFixture({ storage: { [ACCESS_KEY]: old, [REFRESH_KEY]: "r-old" }, handlers: { set_platform_tokens: refused } });
    await first.tokens.load();
    expect(first.store.get(REFRESH_KEY)).toBe("r-old");

    // The next start: the credential store takes them now.
    const second = onlineFixture({ storage: Object.fromEntries(first.store) });
    await second.tokens.load();
    expect(second.credentials.get("refresh")).toBe("r-old");
    expect(second.store.has(ACCESS_KEY) || second.store.has(REFRESH_KEY)).toBe(false);

    // Refused again at start, then a refresh stores a new pair: the old keys go with it.
    const third = onlineFixture({ storage: { [ACCESS_KEY]: old, [REFRESH_KEY]: "r-old" }, handlers: { set_platform_tokens: refused } });
    await third.tokens.load();
    third.handlers.set_platform_tokens = (a: Record<string, unknown>) => {
      third.credentials.set("access", a.accessToken as string);
      third.credentials.set("refresh", a.refreshToken as string);
      return null;
    };
    await third.tokens.store(token("u1", 7_200_000), "r-new");
    expect(third.store.has(ACCESS_KEY) || third.store.has(REFRESH_KEY)).toBe(false);
    const restarted = onlineFixture({ stored: { access: third.credentials.get("access")!, refresh: "r-new" }, storage: Object.fromEntries(third.store) });
    await restarted.tokens.load();
    expect(restarted.tokens.refresh()).toBe("r-new");
  });

  it.each([
    ["old local-storage keys", "get_platform_tokens", { storage: { [ACCESS_KEY]: token("u1"), [REFRESH_KEY]: "r-old" } }],
    ["the credential store's pair", "get_platform_tokens", { stored: { access: token("u1"), refresh: "r1" } }],
    ["old keys being moved", "set_platform_tokens", { storage: { [ACCESS_KEY]: token("u1"), [REFRESH_KEY]: "r-old" } }],
  ])("a sign-out during the first load restores nothing the load read: %s", async (_, held, options) => {
    const f = onlineFixture(options);
    // The native side answers the held call only once the sign-out has begun.
    const gate = deferred<void>();
    const answer = f.handlers[held] as (a: Record<string, unknown>) => unknown;
    f.handlers[held] = (a: Record<string, unknown>) => gate.promise.then(() => answer(a));
    const loading = f.tokens.load();
    await until(() => f.named(held).length === 1, "the held call");
    const clearing = f.tokens.clear();
    await flush();
    gate.resolve();
    await Promise.all([loading, clearing]);
    expect(f.tokens.state.get()).toEqual({ loaded: true, access: null, refresh: null });
    expect(f.credentials.size).toBe(0);
    expect(f.store.has(ACCESS_KEY) || f.store.has(REFRESH_KEY)).toBe(false);

    // The next start stays signed out.
    const next = onlineFixture({ storage: Object.fromEntries(f.store) });
    await next.tokens.load();
    expect(next.tokens.state.get()).toEqual({ loaded: true, access: null, refresh: null });
  });

  it("a store under way when the tokens are cleared does not bring them back", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    await f.tokens.load();
    const write = deferred<unknown>();
    f.handlers.set_platform_tokens = () => write.promise;
    const storing = f.tokens.store(token("u1", 7_200_000), "r2");
    const clearing = f.tokens.clear();
    write.resolve(null);
    await Promise.all([storing, clearing]);
    expect(f.tokens.state.get()).toEqual({ loaded: true, access: null, refresh: null });
    expect(f.named("remove_platform_tokens")).toHaveLength(1);
  });
});

describe("sign-in and sign-out", () => {
  it("registration and login store both tokens, read the user with the new token and remember the nickname", async () => {
    const f = onlineFixture();
    await f.tokens.load();
    const access = token("u7");
    f.api
      .on("POST", "/auth/register", () => ({ body: { access_token: access, refresh_token: "r7" } }))
      .on("POST", "/auth/login", () => ({ body: { access_token: access, refresh_token: "r8" } }))
      .on("GET", "/me", () => ({ body: { nickname: "Steve", is_sponsor: false } }));
    const body = { nickname: "Steve", email: "s@x.org", password: "12345678", verification_code: "123456" };
    expect(await registerAndPersist(f.client, f.deps.storage, body)).toMatchObject({ nickname: "Steve" });
    expect(f.api.sent[0]).toMatchObject({ path: "/auth/register", body });
    expect(f.api.sent[1].headers.Authorization).toBe(`Bearer ${access}`);
    expect(f.named("set_platform_tokens")).toEqual([{ accessToken: access, refreshToken: "r7" }]);
    expect(f.store.get("quarnelapp:api_nickname_v1")).toBe("Steve");
    await loginAndPersist(f.client, f.deps.storage, { login: "s@x.org", password: "12345678" });
    expect(f.credentials.get("refresh")).toBe("r8");
  });

  it("logout with an unreachable server still signs out; the farewell calls go first, with the old token", async () => {
    const old = token("u1");
    const f = onlineFixture({ stored: { access: old, refresh: "r1" }, storage: { "quarnelapp:launcher_session_id_v1": "s-old" } });
    await f.tokens.load();
    f.api.on("POST", "/presence/heartbeat", () => ({ body: { presence: { user_id: "u1", online: true } } }));
    f.api.on("POST", "/launcher/sessions", () => ({ body: { session: { id: "s/1" } } }));
    const heartbeat = new PresenceHeartbeat(f.client, f.deps, () => deriveActivity({ gameStatus: "idle", tab: "play", instanceName: null, room: null, launch: null }));
    const session = new LauncherSessionKeepAlive(f.client, f.deps);
    heartbeat.mount();
    session.mount();
    await until(() => f.api.count("POST", "/launcher/sessions") === 1 && f.store.get("quarnelapp:launcher_session_id_v1") === "s/1", "a session");
    const seen: string[] = [];
    const record = (path: string) => () => {
      seen.push(`${path} ${f.tokens.access() ? "signed in" : "signed out"}`);
      throw new TypeError("Failed to fetch");
    };
    f.api.on("POST", "/presence/offline", record("offline")).on("POST", "/launcher/sessions/s%2F1/close", record("close")).on("POST", "/auth/logout", record("logout"));
    await withClock(logoutAccount(f.client), f.clock);
    expect(f.tokens.state.get().access).toBeNull();
    expect(f.credentials.size).toBe(0);
    expect(seen.slice(0, 2).sort()).toEqual(["close signed in", "offline signed in"]);
    expect(seen.filter((s) => s.startsWith("logout"))).toHaveLength(3);
    const farewell = f.api.sent.filter((r) => r.path !== "/auth/logout" && r.path.match(/offline|close/));
    expect(farewell.every((r) => r.headers.Authorization === `Bearer ${old}`)).toBe(true);
    expect(f.api.sent.findIndex((r) => r.path === "/auth/logout")).toBeGreaterThan(f.api.sent.findIndex((r) => r.path === "/presence/offline"));
  });

  it("a farewell call that stalls holds the sign-out three seconds at most", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    await f.tokens.load();
    const stalled = deferred<never>();
    f.tokens.onBeforeClear(() => stalled.promise);
    f.api.on("POST", "/auth/logout", () => ({ status: 204 }));
    const started = f.clock.now();
    await withClock(logoutAccount(f.client), f.clock, 500);
    expect(f.clock.now() - started).toBe(3000);
    expect(f.tokens.access()).toBeNull();
  });

  it("only a deletion the server confirmed signs out; its token is the one given", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    await f.tokens.load();
    f.api.on("POST", "/auth/delete-account", (r) => (r.body && (r.body as { password: string }).password === "right-pass" ? { status: 204 } : { status: 401, body: { error: "invalid password" } }));
    await expect(deleteAccount(f.client, "wrong-pass", "given")).rejects.toMatchObject({ status: 401 });
    expect(f.api.sent[0].headers.Authorization).toBe("Bearer given");
    expect(f.tokens.access()).not.toBeNull();
    await deleteAccount(f.client, "right-pass");
    expect(f.tokens.access()).toBeNull();
  });
});

describe("Discord sign-in", () => {
  const start = (f: ReturnType<typeof onlineFixture>) => f.api.on("POST", "/auth/discord/start", () => ({ body: { authorize_url: "https://discord.test/authorize", session_id: "s 1/2" } }));

  it("polls every 1,200 ms until both tokens arrive, opening a browser window when the opener fails", async () => {
    const f = onlineFixture();
    await f.tokens.load();
    start(f);
    f.page.openFails = true;
    let polls = 0;
    const access = token("u3");
    f.api.on("GET", "/auth/discord/poll/s%201%2F2", () => ({ body: ++polls < 3 ? { status: "pending" } : { status: "ok", access_token: access, refresh_token: "r3", is_new_user: 1 } }));
    f.api.on("GET", "/me", () => ({ body: { nickname: "Disco" } }));
    const discord = new DiscordSignIn(f.client, f.deps);
    const signing = discord.loginWithDiscordAndPersist();
    expect(discord.loginWithDiscordAndPersist()).toBe(signing);
    await until(() => f.page.windows.length === 1);
    expect(f.page.windows).toEqual(["https://discord.test/authorize"]);
    f.clock.advance(1199);
    await flush();
    expect(polls).toBe(0);
    const result = await withClock(signing, f.clock, 1200);
    expect(result).toEqual({ user: { nickname: "Disco" }, isNewUser: true });
    expect(polls).toBe(3);
    expect(f.api.count("POST", "/auth/discord/start")).toBe(1);
    expect(f.tokens.state.get()).toMatchObject({ access, refresh: "r3" });
  });

  it.each([
    { name: "an answer without tokens fails", answer: { status: "ok", access_token: "", refresh_token: "r" }, message: "Discord token exchange failed: ok" },
    { name: "a refused sign-in fails with its error", answer: { status: "error", error: "Discord token exchange failed" }, message: "Discord token exchange failed" },
  ])("$name and stores nothing", async ({ answer, message }) => {
    const f = onlineFixture();
    await f.tokens.load();
    start(f);
    f.api.on("GET", "/auth/discord/poll/s%201%2F2", () => ({ body: answer }));
    const error = await withClock(new DiscordSignIn(f.client, f.deps).loginWithDiscordAndPersist(), f.clock, 1200).catch((e: unknown) => e);
    expect(error).toMatchObject({ message });
    expect(f.named("set_platform_tokens")).toEqual([]);
  });

  it("a session pending for five minutes ends with the 408 error", async () => {
    const f = onlineFixture();
    await f.tokens.load();
    start(f);
    f.api.on("GET", "/auth/discord/poll/s%201%2F2", () => ({ body: { status: "pending" } }));
    const error = await withClock(new DiscordSignIn(f.client, f.deps).loginWithDiscordAndPersist(), f.clock, 1200).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ status: 408, message: "Discord sign-in timed out. Try again." });
    expect(f.api.count("GET", "/auth/discord/poll/s%201%2F2")).toBe(Math.ceil(DISCORD_TIMEOUT_MS / 1200) - 1);
  });
});

describe("the launcher session", () => {
  it("starts one session per user, not per refresh, pings it every 25 s and closes it on page hide", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    let n = 0;
    f.api.on("POST", "/launcher/sessions", () => ({ body: { session: { id: `s${++n}` } } }));
    f.api.on("POST", "/launcher/sessions/s1/ping", () => ({ body: { session: {} } }));
    f.api.on("POST", "/launcher/sessions/s2/close", () => ({ status: 204 }));
    new LauncherSessionKeepAlive(f.client, f.deps).mount();
    await f.tokens.load();
    await until(() => f.store.get("quarnelapp:launcher_session_id_v1") === "s1");
    expect(f.api.sent.find((r) => r.path === "/launcher/sessions")!.body).toEqual({ device_name: "Quarnel", platform: "Linux x86_64", launcher_version: "3.2.12" });
    await f.tokens.store(token("u1", 7_200_000), "r2");
    f.clock.advance(25_000);
    await until(() => f.api.count("POST", "/launcher/sessions/s1/ping") === 1);
    expect(f.api.count("POST", "/launcher/sessions")).toBe(1);
    await f.tokens.store(token("u2"), "r3");
    await until(() => f.store.get("quarnelapp:launcher_session_id_v1") === "s2");
    f.page.hide();
    await until(() => !f.store.has("quarnelapp:launcher_session_id_v1"));
    f.clock.advance(50_000);
    await flush();
    expect(f.api.count("POST", "/launcher/sessions/s1/ping")).toBe(1);
  });

  it("a start that answers after the root went away closes what it got", async () => {
    const f = onlineFixture({ stored: { access: token("u1"), refresh: "r1" } });
    const answer = deferred<{ body: unknown }>();
    f.api.on("POST", "/launcher/sessions", () => answer.promise);
    f.api.on("POST", "/launcher/sessions/late/close", () => ({ status: 204 }));
    const unmount = new LauncherSessionKeepAlive(f.client, f.deps).mount();
    await f.tokens.load();
    await until(() => f.api.count("POST", "/launcher/sessions") === 1);
    unmount();
    answer.resolve({ body: { session: { id: "late" } } });
    await until(() => f.api.count("POST", "/launcher/sessions/late/close") === 1);
    expect(f.store.has("quarnelapp:launcher_session_id_v1")).toBe(false);
  });
});
