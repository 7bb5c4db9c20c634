import { describe, expect, it } from "vitest";
import { mapAuthErrorMessage, type AuthContext } from "../src/api/auth-messages";
import { ApiError, RequestRefused } from "../src/api/errors";
import { apiTransport } from "../src/api/transport";
import { flush, onlineFixture, token, until, withClock } from "./online-fixture";

const signedIn = (access = token("u1"), refresh = "r1") => onlineFixture({ stored: { access, refresh } });

describe("the request operation", () => {
  it("sends JSON with the bearer token and reads answers and errors", async () => {
    const f = signedIn();
    await f.tokens.load();
    f.api
      .on("POST", "/echo", () => ({ body: { ok: true } }))
      .on("GET", "/empty", () => ({ status: 204 }))
      .on("GET", "/taken", () => ({ status: 409, statusText: "Conflict", body: { error: "Nickname already taken" } }))
      .on("GET", "/html", () => ({ status: 502, statusText: "Bad Gateway", body: "<html>" }))
      .on("GET", "/bare", () => ({ status: 500, body: "" }));
    expect(await f.client.request("/echo", { method: "POST", body: { a: 1 } })).toEqual({ ok: true });
    expect(f.api.sent[0].headers).toEqual({ "Content-Type": "application/json", Authorization: `Bearer ${f.tokens.access()}` });
    expect(f.api.sent[0].body).toEqual({ a: 1 });
    expect(await f.client.request("/empty")).toBeUndefined();
    for (const [path, status, message] of [
      ["/taken", 409, "Nickname already taken"],
      ["/html", 502, "Bad Gateway"],
      ["/bare", 500, "Request failed"],
    ] as const) {
      const error = await f.client.request(path).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(ApiError);
      expect(error).toMatchObject({ status, message, name: "ApiError" });
    }
    expect(f.api.count("GET", "/taken")).toBe(1);
  });

  it.each([
    { name: "failed to fetch, GET", method: "GET", error: new TypeError("Failed to fetch"), tries: 3 },
    { name: "connection refused, POST", method: "POST", error: new Error("error sending request for url (x): Connection refused"), tries: 3 },
    { name: "not an error object", method: "POST", error: "boom", tries: 3 },
    // A server that held one request holds the next: waiting three times as long helps nobody.
    { name: "timeout, GET", method: "GET", error: new Error("error sending request for url (x): Operation timed out"), tries: 1 },
    { name: "timeout, POST (may have arrived)", method: "POST", error: new Error("error sending request for url (x): Operation timed out"), tries: 1 },
    { name: "refused by the scope", method: "GET", error: new RequestRefused("url not allowed on the configured scope: http://x/connection"), tries: 1 },
    { name: "any other error", method: "GET", error: new Error("bad things"), tries: 1 },
  ])("$name is tried $tries times, 750 ms then 1,500 ms apart", async ({ method, error, tries }) => {
    const f = signedIn();
    await f.tokens.load();
    f.api.on(method, "/x", () => {
      throw error;
    });
    let outcome: unknown = "pending";
    f.client.request("/x", { method }).then(
      () => (outcome = "answered"),
      (e) => (outcome = e),
    );
    await until(() => f.api.sent.length === 1);
    if (tries > 1) {
      f.clock.advance(749);
      await flush();
      expect(f.api.sent).toHaveLength(1);
      f.clock.advance(1);
      await until(() => f.api.sent.length === 2);
      f.clock.advance(1499);
      await flush();
      expect(f.api.sent).toHaveLength(2);
      f.clock.advance(1);
    }
    await until(() => outcome !== "pending");
    expect(f.api.sent).toHaveLength(tries);
    expect(outcome).toBe(error);
  });

  it("answers a 401 with one forced refresh and one repetition as the same user", async () => {
    const f = signedIn(token("u1"), "r1");
    await f.tokens.load();
    let refreshed = token("u1", 7_200_000);
    f.api.on("POST", "/auth/refresh", () => ({ body: { access_token: refreshed, refresh_token: "r2" } }));
    f.api.on("GET", "/me", () => ({ status: 401, body: { error: "unauthorized" } }));
    await expect(f.client.request("/me")).rejects.toMatchObject({ status: 401 });
    expect(f.api.count("POST", "/auth/refresh")).toBe(1);
    expect(f.api.count("GET", "/me")).toBe(2);
    expect(f.api.sent.at(-1)!.headers.Authorization).toBe(`Bearer ${refreshed}`);

    // A refresh that hands back another user's token (a sign-in meanwhile) repeats nothing.
    refreshed = token("u2", 7_200_000);
    await expect(f.client.request("/me")).rejects.toMatchObject({ status: 401 });
    expect(f.api.count("GET", "/me")).toBe(3);

    // No refresh in no-retry mode, nor with a given token.
    await expect(f.client.request("/me", {}, "no-retry")).rejects.toMatchObject({ status: 401 });
    await expect(f.client.request("/me", {}, { token: "given" })).rejects.toMatchObject({ status: 401 });
    expect(f.api.count("POST", "/auth/refresh")).toBe(2);
  });
});

describe("ensureValidAccessToken", () => {
  it.each([
    { away: 59_000, refreshed: true },
    { away: 61_000, refreshed: false },
  ])("a token expiring in $away ms is refreshed: $refreshed", async ({ away, refreshed }) => {
    const f = signedIn(token("u1", away), "r1");
    await f.tokens.load();
    const fresh = token("u1", 3_600_000);
    f.api.on("POST", "/auth/refresh", () => ({ body: { access_token: fresh, refresh_token: "r2" } }));
    const before = f.tokens.access();
    expect(await f.client.ensureValidAccessToken()).toBe(refreshed ? fresh : before);
    expect(f.api.count("POST", "/auth/refresh")).toBe(refreshed ? 1 : 0);
    if (refreshed) expect(f.credentials.get("refresh")).toBe("r2");
  });

  it("shares one refresh between calls made at the same time, a forced one included", async () => {
    const f = signedIn(token("u1", -1000), "r1");
    await f.tokens.load();
    const fresh = token("u1");
    f.api.on("POST", "/auth/refresh", () => ({ body: { access_token: fresh, refresh_token: "r2" } }));
    const answers = await Promise.all([f.client.ensureValidAccessToken(), f.client.ensureValidAccessToken(), f.client.ensureValidAccessToken(true)]);
    expect(answers).toEqual([fresh, fresh, fresh]);
    expect(f.api.count("POST", "/auth/refresh")).toBe(1);
    expect(f.api.sent[0].body).toEqual({ refresh_token: "r1" });
  });

  it("signs out on a refused refresh, unless a sign-in replaced the tokens meanwhile; a transport failure keeps them", async () => {
    const refused = signedIn(token("u1", -1000), "r1");
    await refused.tokens.load();
    refused.api.on("POST", "/auth/refresh", () => ({ status: 401, body: { error: "invalid refresh token" } }));
    expect(await refused.client.ensureValidAccessToken()).toBeNull();
    expect(refused.tokens.state.get()).toEqual({ loaded: true, access: null, refresh: null });
    expect(refused.credentials.size).toBe(0);
    expect(refused.page.count("quarnelapp:api-auth-changed")).toBe(2);

    const replaced = signedIn(token("u1", -1000), "r1");
    await replaced.tokens.load();
    const newUser = token("u9");
    replaced.api.on("POST", "/auth/refresh", async () => {
      await replaced.tokens.store(newUser, "r9");
      return { status: 400, body: { error: "invalid refresh token" } };
    });
    expect(await replaced.client.ensureValidAccessToken()).toBe(newUser);
    expect(replaced.tokens.refresh()).toBe("r9");

    const offline = signedIn(token("u1", -1000), "r1");
    await offline.tokens.load();
    offline.api.on("POST", "/auth/refresh", () => {
      throw new TypeError("Failed to fetch");
    });
    expect(await withClock(offline.client.ensureValidAccessToken(), offline.clock)).toBeNull();
    expect(offline.api.count("POST", "/auth/refresh")).toBe(3);
    expect(offline.tokens.refresh()).toBe("r1");
  });
});

describe("mapAuthErrorMessage", () => {
  const t = (key: string) => `<${key}>`;
  it.each<[string, AuthContext, string]>([
    ["Discord auth is not configured", "login", "<platform.errors.discordNotConfigured>"],
    ["Discord sign-in timed out. Try again.", "login", "<platform.errors.discordFailed>"],
    ["TypeError: Failed to fetch", "login", "<platform.errors.connectionFailed>"],
    ["error sending request for url (http://x/users/me)", "signup", "<platform.errors.connectionFailed>"],
    ["user not found", "login", "user not found"],
    ["route not found", "delete", "<platform.errors.deleteNotAvailable>"],
    ["Unauthorized", "login", "<platform.errors.invalidCredentials>"],
    ["invalid password", "delete", "<platform.errors.invalidPassword>"],
    ["NICKNAME ALREADY TAKEN", "signup", "<platform.errors.nicknameTaken>"],
    ["email already registered", "signup", "<platform.errors.emailTaken>"],
    ["Verification code required", "signup", "<platform.errors.invalidVerificationCode>"],
    ["verification code expired", "signup", "<platform.errors.verificationCodeExpired>"],
    ["too many verification attempts", "signup", "<platform.errors.tooManyVerificationAttempts>"],
    ["rate limit exceeded", "login", "<platform.errors.rateLimited>"],
    ["email verification is not configured", "signup", "<platform.errors.emailSendFailed>"],
    ["password too short", "signup", "<platform.errors.passwordTooShort>"],
    ["password too short", "login", "password too short"],
    ["Something else", "login", "Something else"],
  ])("%s (%s)", (message, context, text) => {
    expect(mapAuthErrorMessage(message, context, t)).toBe(text);
  });
});

describe("the transport", () => {
  it("sends through the native client inside the window and tells failed transports from refusals", async () => {
    const sent: unknown[] = [];
    const native = async (url: string, init: unknown) => {
      sent.push({ url, init });
      if (url.endsWith("/down")) throw "error sending request for url (http://api.test/down): Couldn't connect to server";
      if (url.endsWith("/outside")) throw "url not allowed on the configured scope: http://api.test/outside";
      return new Response("{}", { status: 200 });
    };
    const http = apiTransport({ inside: () => true, native, browser: () => Promise.reject(new Error("not used")) });
    expect((await http("http://api.test/me", { method: "GET", headers: {} })).status).toBe(200);
    expect(sent[0]).toEqual({ url: "http://api.test/me", init: { method: "GET", headers: {}, body: null, timeoutMs: 30_000 } });
    const down = await http("http://api.test/down", { method: "GET", headers: {} }).catch((e: unknown) => e);
    expect(down).toBeInstanceOf(Error);
    expect(down).not.toBeInstanceOf(RequestRefused);
    await expect(http("http://api.test/outside", { method: "GET", headers: {} })).rejects.toBeInstanceOf(RequestRefused);
  });
});
