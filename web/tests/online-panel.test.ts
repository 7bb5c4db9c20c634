import { describe, expect, it } from "vitest";
import { Online } from "../src/api/online";
import { translate } from "../src/i18n";
import { API_NICKNAME_KEY } from "../src/api/tokens";
import { PlatformDisplay } from "../src/state/online/platform-display";
import { PlatformPanelStore, type ActiveAccount } from "../src/state/online/platform-panel";
import { fakeDeps } from "./fake-deps";
import { flush, token, until } from "./online-fixture";

const en = (key: string, values?: Record<string, unknown>) => translate("en", key, values);

function panel(options: { signedIn?: boolean; verification?: boolean; account?: Partial<ActiveAccount>; profile?: Record<string, unknown> } = {}) {
  const credentials = options.signedIn ? { access_token: token("u1"), refresh_token: "r1" } : { access_token: null, refresh_token: null };
  const world = fakeDeps({
    get_platform_api_base: "http://api.test",
    get_platform_tokens: () => credentials,
    set_platform_tokens: (a: Record<string, unknown>) => ((credentials.access_token = a.accessToken as string), (credentials.refresh_token = a.refreshToken as string), null),
    remove_platform_tokens: () => ((credentials.access_token = null), (credentials.refresh_token = null), null),
    get_profile: options.profile ?? {},
    // The native side sends the link with the account's own token; here it is "native-secret".
    link_platform_identity: async (a: Record<string, unknown>) => {
      const sent = await world.api.http("http://api.test/identities/link", {
        method: "POST",
        headers: { Authorization: `Bearer ${credentials.access_token}` },
        body: JSON.stringify({ provider: a.provider, provider_access_token: "native-secret" }),
      });
      return { status: sent.status, body: sent.status === 204 ? "" : await sent.text() };
    },
  });
  world.api.on("GET", "/auth/email/status", () => ({ body: { required: options.verification === true } }));
  world.api.on("GET", "/auth/discord/status", () => ({ body: { enabled: true } }));
  world.api.on("GET", "/me", () => ({ body: { nickname: "Steve" } }));
  const online = new Online(world.deps, { activityInput: () => ({ gameStatus: "idle", tab: "accounts", instanceName: null }), t: en, toast: () => {}, sessionEnded: () => {} });
  const toasts: string[] = [];
  const actions: string[] = [];
  const account: ActiveAccount = { nickname: "Alex", ely_username: null, ely_uuid: null, mc_username: null, mc_uuid: null, ...options.account };
  const store = new PlatformPanelStore(online, world.deps, {
    notify: (kind, message) => toasts.push(`${kind}: ${message}`),
    t: en,
    account: () => account,
    signInMicrosoft: () => actions.push("microsoft sign-in"),
    signInEly: () => actions.push("ely sign-in"),
    showConsent: () => actions.push("consent shown"),
  });
  store.mount();
  return { ...world, online, store, toasts, actions };
}

describe("the platform panel", () => {
  it.each([
    [{ login: " " }, "warning: Enter nickname or email"],
    [{ login: "steve", password: "" }, "warning: Enter password"],
    [{ login: "steve", password: "1234567" }, "warning: Password must be at least 8 characters."],
  ])("refuses a login of %j locally", async (fields, toast) => {
    const p = panel();
    await p.online.tokens.load();
    p.store.set(fields);
    await p.store.submitLogin();
    expect(p.toasts).toEqual([toast]);
    expect(p.api.count("POST", "/auth/login")).toBe(0);
  });

  it.each([
    [{ email: "no-at-sign" }, "warning: Enter email for registration."],
    [{ email: "a@b.c", nickname: " " }, "warning: Enter a nickname for registration."],
    [{ email: "a@b.c", nickname: "Steve", password: "" }, "warning: Enter password"],
    [{ email: "a@b.c", nickname: "Steve", password: "short" }, "warning: Password must be at least 8 characters."],
    [{ email: "a@b.c", nickname: "Steve", password: "password1", consent: false }, "warning: To create an account, please accept the Privacy Policy."],
  ])("checks a sign-up of %j in order", async (fields, toast) => {
    const p = panel();
    await p.online.tokens.load();
    p.store.setMode("signup");
    p.store.set(fields);
    await p.store.submitSignup();
    expect(p.toasts).toEqual([toast]);
    expect(p.api.sent.filter((r) => r.method === "POST")).toEqual([]);
  });

  it("registers through the e-mail code step and maps the server's errors in any case", async () => {
    const p = panel({ verification: true });
    await p.online.tokens.load();
    await until(() => p.store.state.get().verificationRequired);
    p.store.setMode("signup");
    p.store.set({ email: " s@x.org ", nickname: " Steve ", password: "password1", consent: true });
    p.api.on("POST", "/auth/email/send-code", () => ({ body: {} }));
    await p.store.submitSignup();
    expect(p.store.state.get()).toMatchObject({ step: "verify", codeSent: true, code: "" });
    expect(p.api.sent.find((r) => r.path === "/auth/email/send-code")!.body).toEqual({ email: "s@x.org" });
    p.store.setCode("12a3-4567 89");
    expect(p.store.state.get().code).toBe("123456");
    p.api.on("POST", "/auth/register", () => ({ status: 409, body: { error: "Nickname ALREADY Taken" } }));
    await p.store.register();
    expect(p.toasts.at(-1)).toBe("error: This nickname is already taken.");
    p.api.on("POST", "/auth/register", () => ({ body: { access_token: token("u9"), refresh_token: "r9" } }));
    await p.store.register();
    expect(p.api.sent.filter((r) => r.path === "/auth/register").at(-1)!.body).toEqual({ nickname: "Steve", email: "s@x.org", password: "password1", verification_code: "123456" });
    expect(p.toasts.at(-1)).toBe("success: Account created");
    await until(() => p.store.state.get().user?.nickname === "Steve");
    expect(p.store.state.get().step).toBe("form");
  });

  it.each([
    ["login", "password too short", "error: password too short"],
    ["login", "route not found", "error: route not found"],
  ])("in %s, %s is shown as %s", async (_, error, toast) => {
    const p = panel();
    await p.online.tokens.load();
    p.api.on("POST", "/auth/login", () => ({ status: 400, body: { error } }));
    p.store.set({ login: "steve", password: "password1" });
    await p.store.submitLogin();
    expect(p.toasts).toEqual([toast]);
  });

  it("deletion: a wrong password reads as such, a missing route as not available yet, success signs out", async () => {
    const p = panel({ signedIn: true });
    await p.online.tokens.load();
    await until(() => p.store.state.get().token !== null);
    p.store.set({ deletePassword: "password1", deleteOpen: true });
    p.api.on("POST", "/auth/delete-account", () => ({ status: 401, body: { error: "unauthorized" } }));
    await p.store.deleteAccount();
    p.api.on("POST", "/auth/delete-account", () => ({ status: 404, body: { error: "not found" } }));
    await p.store.deleteAccount();
    expect(p.toasts).toEqual(["error: Invalid password.", "error: Account deletion is not available on the server yet. API deploy is required."]);
    p.api.on("POST", "/auth/delete-account", () => ({ status: 204 }));
    await p.store.deleteAccount();
    expect(p.store.state.get()).toMatchObject({ token: null, deleteOpen: false, deletePassword: "" });
    expect(p.online.tokens.access()).toBeNull();
  });

  it("has the native side link the account, which alone holds its token; without one the sign-in starts", async () => {
    const p = panel({
      signedIn: true,
      account: { ely_uuid: "ABCD-1234-ef", ely_username: "Steve_Ely", mc_uuid: "uuid-1" },
      profile: { ely_uuid: "ABCD-1234-ef", ely_username: "Steve_Ely", has_ely_access_token: true, has_mc_access_token: false },
    });
    await p.online.tokens.load();
    await until(() => p.store.state.get().token !== null);
    p.api.on("POST", "/identities/link", () => ({ status: 204 }));
    await p.store.link("ely");
    expect(p.named("link_platform_identity")).toEqual([{ provider: "ely" }]);
    const link = p.api.sent.find((r) => r.path === "/identities/link")!;
    expect(link.headers?.Authorization).toBe(`Bearer ${p.online.tokens.access()}`);
    expect(p.toasts).toEqual(["success: Ely.by linked to account"]);
    expect(p.store.state.get().linked.ely).toBe(true);

    // The account holds no Minecraft token: the Microsoft sign-in starts, nothing is sent.
    await p.store.link("minecraft");
    expect(p.actions).toEqual(["microsoft sign-in"]);
    expect(p.toasts.at(-1)).toBe("info: Sign in with Microsoft, then click Link again.");
    expect(p.named("link_platform_identity")).toHaveLength(1);
  });

  it("an identity linked elsewhere says so; a 401 refreshes the session once and links again, or signs out", async () => {
    const p = panel({ signedIn: true, account: { mc_uuid: "uuid-1" }, profile: { mc_uuid: "uuid-1", has_mc_access_token: true } });
    await p.online.tokens.load();
    await until(() => p.store.state.get().token !== null);
    p.api.on("POST", "/identities/link", () => ({ status: 409, body: { error: "Identity ALREADY LINKED" } }));
    await p.store.link("minecraft");
    expect(p.toasts.at(-1)).toBe("error: Minecraft is already linked to another Quarnel account.");

    let links = 0;
    p.api.on("POST", "/identities/link", () => (++links === 1 ? { status: 401, body: { error: "unauthorized" } } : { status: 204 }));
    p.api.on("POST", "/auth/refresh", () => ({ body: { access_token: token("u1", 7_200_000), refresh_token: "r2" } }));
    await p.store.link("minecraft");
    expect(links).toBe(2);
    expect(p.toasts.at(-1)).toBe("success: Minecraft linked to account");

    p.api.on("POST", "/auth/refresh", () => ({ status: 401, body: { error: "invalid refresh token" } }));
    p.api.on("POST", "/identities/link", () => ({ status: 401, body: { error: "unauthorized" } }));
    await p.store.link("minecraft");
    await flush();
    expect(p.toasts.at(-1)).toBe("warning: Quarnel session expired. Sign in again.");
    expect(p.store.state.get().token).toBeNull();
  });
});

describe("the header's platform name", () => {
  it("shows the stored name at once, then the server's with the sponsor flag, and nothing once signed out", async () => {
    const p = panel({ signedIn: true });
    p.deps.storage.set(API_NICKNAME_KEY, " Old ");
    let answer: (value: { body: unknown }) => void = () => {};
    p.api.on("GET", "/me", () => new Promise((resolve) => (answer = resolve)));
    const display = new PlatformDisplay(p.online, p.deps);
    display.mount();
    expect(display.state.get()).toEqual({ nickname: null, sponsor: false });
    await p.online.tokens.load();
    await flush();
    expect(display.state.get()).toEqual({ nickname: "Old", sponsor: false });
    answer({ body: { nickname: " Steve ", is_sponsor: true } });
    await until(() => display.state.get().sponsor);
    expect(display.state.get().nickname).toBe("Steve");
    expect(p.deps.storage.get(API_NICKNAME_KEY)?.trim()).toBe("Steve");
    await p.online.tokens.clear();
    expect(display.state.get()).toEqual({ nickname: null, sponsor: false });
  });
});
