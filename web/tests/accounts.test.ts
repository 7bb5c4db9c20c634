import { describe, expect, it } from "vitest";
import { AUTOSAVE_DELAY_MS, HIDDEN_SOUND, isGameName, newAccountName } from "../src/state/accounts-nickname";
import { MS_SIGN_IN_WAIT_MS } from "../src/state/accounts-sign-in";
import { Accounts } from "../src/state/accounts";
import { identityFrom } from "../src/state/account-identity";
import { translate } from "../src/i18n";
import { fakeDeps, settle, type Handler } from "./fake-deps";

const offline = { id: "la_1", label: "Alex", kind: "offline", is_active: true };
const other = { id: "la_2", label: "Bob", kind: "offline", is_active: false };

const keyText = (key: string) => (key === "app.accounts.newAccountNameBase" ? "Player" : key);

function accounts(handlers: Record<string, Handler | unknown> = {}, openUrl: (url: string) => Promise<void> = async () => {}, text: (key: string, values?: Record<string, unknown>) => string = keyText) {
  const world = fakeDeps({
    list_launcher_accounts: [offline, other],
    get_profile: { nickname: "Alex", ely_username: null, mc_username: null, has_mc_access_token: true },
    set_profile: null,
    ...handlers,
  });
  // [kind, message] or, with the reason shown beneath it, [kind, message, detail].
  const toasts: string[][] = [];
  const sounds: string[] = [];
  const opened: string[] = [];
  const store = new Accounts(world.deps, {
    notify: (kind, message, detail) => void toasts.push(detail ? [kind, message, detail] : [kind, message]),
    text,
    language: () => "en",
    openUrl: (url) => (opened.push(url), openUrl(url)),
    playSound: (url) => void sounds.push(url),
  });
  return { ...world, store, toasts, sounds, opened };
}

describe("nickname upkeep", () => {
  it("saves the trimmed text 700 ms after the last change, once", async () => {
    const a = accounts();
    await a.store.reload();
    a.store.nickname.edit("Ste");
    a.clock.advance(AUTOSAVE_DELAY_MS - 1);
    a.store.nickname.edit(" Steve ");
    a.clock.advance(AUTOSAVE_DELAY_MS - 1);
    expect(a.named("set_profile")).toEqual([]);
    a.clock.advance(1);
    await settle();
    expect(a.named("set_profile")).toEqual([{ nickname: "Steve" }]);
    expect(a.store.state.get().identity.nickname).toBe(" Steve ");
  });

  it("Escape restores the previous name and saves nothing; Enter on an unchanged name saves nothing", async () => {
    const a = accounts();
    await a.store.reload();
    a.store.nickname.edit("Typo");
    a.store.nickname.cancel("Alex ");
    a.clock.advance(AUTOSAVE_DELAY_MS * 2);
    await a.store.nickname.commit("  Alex", "Alex");
    expect(a.named("set_profile")).toEqual([]);
    expect(a.store.state.get().identity.nickname).toBe("Alex");
    expect(a.toasts).toEqual([]);
  });

  it("Escape after an autosave puts the previous name back", async () => {
    const a = accounts();
    await a.store.reload();
    a.store.nickname.edit("Typo");
    a.clock.advance(AUTOSAVE_DELAY_MS);
    a.store.nickname.cancel("Alex");
    await settle();
    expect(a.named("set_profile")).toEqual([{ nickname: "Typo" }, { nickname: "Alex" }]);
  });

  it("Enter with a new name saves it with a toast, and the hidden sound plays once when it becomes that name", async () => {
    const a = accounts();
    a.handlers.set_profile = ({ nickname }: Record<string, unknown>) => void (a.handlers.get_profile = { nickname });
    await a.store.reload();
    // The game's names have no blank: an underscore stands for it.
    await a.store.nickname.commit("  Neco__ARC ", "Alex");
    await a.store.nickname.commit("neco_arc", "  Neco__ARC ");
    expect(a.named("set_profile")).toEqual([{ nickname: "Neco__ARC" }, { nickname: "neco_arc" }]);
    expect(a.toasts).toEqual([
      ["success", "app.accounts.toast.nicknameSaved"],
      ["success", "app.accounts.toast.nicknameSaved"],
    ]);
    expect(a.sounds).toEqual([HIDDEN_SOUND]);
    expect(HIDDEN_SOUND).toBe("/launcher-assets/sounds/secret%20(shhh...).mp3");
  });

  it("a failed save says so; background saves only log", async () => {
    const a = accounts({ set_profile: () => Promise.reject("disk") });
    await a.store.reload();
    await a.store.nickname.commit("Bob", "Alex");
    a.store.nickname.edit("Carl");
    a.clock.advance(AUTOSAVE_DELAY_MS);
    await settle();
    expect(a.toasts).toEqual([["error", "app.accounts.toast.nicknameSaveFailed"]]);
    expect(a.logs).toEqual(["Не удалось сохранить никнейм:"]);
  });

  it("a signed-in account's name is not autosaved, and a switch drops the save waiting for the old account", async () => {
    const a = accounts({ get_profile: { nickname: "n", mc_username: "Notch" } });
    await a.store.reload();
    a.store.nickname.edit("x");
    a.clock.advance(AUTOSAVE_DELAY_MS);

    const b = accounts();
    await b.store.reload();
    b.store.nickname.edit("ForAlex");
    b.handlers.list_launcher_accounts = [{ ...offline, is_active: false }, { ...other, is_active: true }];
    b.handlers.get_profile = { nickname: "Bob" };
    await b.store.reload();
    b.clock.advance(AUTOSAVE_DELAY_MS);
    await settle();
    expect([a.named("set_profile"), b.named("set_profile")]).toEqual([[], []]);
    expect(b.store.state.get().editedNickname).toBe("Bob");
  });
});

describe("nicknames the game cannot use", () => {
  it.each([
    ["Steve Builder", "Nickname not saved: space not allowed. Use Latin letters, digits and _."],
    ["ab cd!", "Nickname not saved: space, “!” not allowed. Use Latin letters, digits and _."],
    ["Игрок", "Nickname not saved: “И”, “г”, “р”, “о”, “к” not allowed. Use Latin letters, digits and _."],
    ["ab", "Nickname not saved: it needs 3 to 16 characters."],
    ["a".repeat(17), "Nickname not saved: it needs 3 to 16 characters."],
  ])("%s is refused, saying why, and the view goes back", async (name, why) => {
    const a = accounts({}, undefined, (key, values) => translate("en", key, values));
    await a.store.reload();
    a.store.nickname.edit(name);
    a.clock.advance(AUTOSAVE_DELAY_MS);
    await a.store.nickname.commit(name, "Alex");
    expect(a.named("set_profile")).toEqual([]);
    expect(a.toasts).toEqual([["error", why]]);
    expect([a.store.state.get().identity.nickname, a.store.state.get().editedNickname]).toEqual(["Alex", "Alex"]);
  });

  it("a name the account already holds stays readable and goes to a launch as it is; a refused one does not", async () => {
    const a = accounts({ get_profile: { nickname: "Игрок 1" } });
    await a.store.reload();
    await a.store.nickname.leaveTab();
    await a.store.saveNicknameForLaunch();
    expect(a.named("set_profile")).toEqual([{ nickname: "Игрок 1" }, { nickname: "Игрок 1" }]);
    a.store.nickname.edit("Steve!");
    await a.store.saveNicknameForLaunch();
    await a.store.nickname.leaveTab();
    expect(a.named("set_profile")).toHaveLength(2);
    expect(a.store.state.get().identity.nickname).toBe("Игрок 1");
  });
});

describe("saved accounts", () => {
  it("a saved nickname reloads the view and the list, so the switcher and the list show it", async () => {
    const a = accounts();
    await a.store.reload();
    a.handlers.set_profile = ({ nickname }: Record<string, unknown>) => {
      a.handlers.list_launcher_accounts = [{ ...offline, label: nickname }, other];
      a.handlers.get_profile = { nickname };
      return null;
    };
    await a.store.nickname.commit("Steve", "Alex");
    expect(a.store.state.get().list.map((e) => e.label)).toEqual(["Steve", "Bob"]);
    // Typing that pauses saves in the background: the list follows, the text being typed stays.
    a.store.nickname.edit("Steve_2");
    a.clock.advance(AUTOSAVE_DELAY_MS);
    await settle();
    a.store.nickname.edit("Steve_23");
    await settle();
    expect(a.store.state.get().list.map((e) => e.label)).toEqual(["Steve_2", "Bob"]);
    expect(a.store.state.get().editedNickname).toBe("Steve_23");
  });

  it("adds an offline account named with the base word and the next number", async () => {
    const a = accounts({ add_launcher_account: null });
    await a.store.reload();
    expect(await a.store.add()).toBe(true);
    expect(a.named("add_launcher_account")).toEqual([{ nickname: "Player3" }]);
    expect(a.toasts).toEqual([["success", "app.accounts.toast.added"]]);
  });

  // A new account's name is one the nickname rule itself takes, in every interface language.
  it.each(["ru", "en", "de", "es"] as const)("names a new account in %s with a name the game takes", (language) => {
    const name = newAccountName(translate(language, "app.accounts.newAccountNameBase"), 12);
    expect(isGameName(name)).toBe(true);
    expect(name.endsWith("12")).toBe(true);
  });
});

describe("browser sign-ins", () => {
  it("Ely.by: the toast says the sign-in failed, with the failure event's text beneath, and the wait ends", async () => {
    const a = accounts({ start_ely_oauth: "https://ely/authorize?x" });
    await a.store.signIns.startEly();
    expect(a.store.state.get().ely).toEqual({ busy: true, url: "https://ely/authorize?x" });
    expect(a.opened).toEqual(["https://ely/authorize?x"]);
    a.emit("ely-login-failed", "Таймаут");
    expect(a.toasts).toEqual([["error", "app.accounts.toast.elyLoginFailed", "Таймаут"]]);
    expect(a.store.state.get().ely).toEqual({ busy: false, url: null });
    a.emit("ely-login-complete", { ely_username: "late" });
    expect(a.store.state.get().identity.ely_username).toBeNull();
  });

  it("a failed Ely.by sign-out says so in the page's words, with the native reason beneath", async () => {
    const a = accounts({
      ely_logout: () => {
        throw "Ошибка запроса https://account.ely.by: Couldn't connect to server";
      },
    });
    expect(await a.store.elyLogout()).toBe(false);
    expect(a.toasts).toEqual([["error", "app.accounts.toast.elyLogoutFailed", "Ошибка запроса https://account.ely.by: Couldn't connect to server"]]);
  });

  it("Ely.by: the completion keeps only identity fields; a Microsoft sign-in is known by its flag alone", async () => {
    const a = accounts({ start_ely_oauth: "u" });
    await a.store.signIns.startEly();
    a.emit("ely-login-complete", { nickname: "n", ely_username: "Ann", ely_uuid: "e-1", has_ely_access_token: true, has_ms_id_token: false });
    const identity = a.store.state.get().identity;
    expect(identity).toEqual({ nickname: "n", ely_username: "Ann", ely_uuid: "e-1", mc_uuid: null, mc_username: null, microsoftLinked: false });
    expect(a.store.state.get().ely.busy).toBe(false);
    expect(identityFrom({ has_ms_id_token: true }).microsoftLinked).toBe(true);
    // A token in the old shape is no sign of anything.
    expect(identityFrom({ ms_id_token: "t" } as never).microsoftLinked).toBe(false);
  });

  it.each([
    ["Microsoft", "startMicrosoft", { start_ms_oauth: "https://ms" }, "app.accounts.toast.msOpenBrowserFailed", "Не удалось открыть браузер для Microsoft OAuth:"],
    ["Ely.by", "startEly", { start_ely_oauth: "https://ely" }, "app.accounts.toast.elyOpenBrowserFailed", "Не удалось открыть браузер для Ely.by OAuth:"],
  ] as const)("%s: a browser that cannot be opened ends the wait", async (_, start, handlers, toast, log) => {
    const a = accounts(handlers, () => Promise.reject(new Error("no browser")));
    await a.store.signIns[start]();
    expect(a.toasts).toEqual([["error", toast]]);
    expect(a.logs).toEqual([log]);
    expect(a.store.signIns.busy()).toBe(false);
  });

  it("Microsoft: a failed start says so; the language is the interface's", async () => {
    const a = accounts({ start_ms_oauth: () => Promise.reject("boom") });
    await a.store.signIns.startMicrosoft();
    expect(a.named("start_ms_oauth")).toEqual([{ language: "en" }]);
    expect(a.toasts).toEqual([["error", "app.accounts.toast.msLoginFailed"]]);
    expect(a.store.signIns.busy()).toBe(false);
  });

  it("Microsoft: a failure the native side sends is told with its reason at once, and the wait ends", async () => {
    const a = accounts({ start_ms_oauth: "https://ms" }, undefined, (key, values) => `${key}${values ? JSON.stringify(values) : ""}`);
    await a.store.signIns.startMicrosoft();
    a.emit("ms-login-failed", { reason: "failed", message: "MS OAuth2 token error 400 Bad Request: " });
    expect(a.toasts).toEqual([["error", "app.accounts.toast.msLoginFailed", "MS OAuth2 token error 400 Bad Request:"]]);
    expect(a.store.state.get().microsoft).toEqual({ busy: false, url: null });
    expect(a.store.signIns.busy()).toBe(false);
    // The page's own deadline has nothing left to end.
    a.clock.advance(MS_SIGN_IN_WAIT_MS);
    expect(a.toasts).toHaveLength(1);
    // The ends the page knows are said in its language.
    await a.store.signIns.startMicrosoft();
    a.emit("ms-login-failed", { reason: "no_minecraft", message: "У этого аккаунта Microsoft нет Minecraft" });
    expect(a.toasts.at(-1)).toEqual(["error", "app.accounts.toast.msLoginFailed", "app.accounts.msFailure.noMinecraft"]);
    // A failure that says nothing leaves no empty reason beneath the words.
    await a.store.signIns.startMicrosoft();
    a.emit("ms-login-failed", { reason: "failed" });
    expect(a.toasts.at(-1)).toEqual(["error", "app.accounts.toast.msLoginFailed"]);
  });

  it("Microsoft: both sign-ins wait until the listener's deadline, which ends with a failure; a late completion still counts", async () => {
    const a = accounts({ start_ms_oauth: "https://ms", start_ely_oauth: "https://ely" });
    await a.store.signIns.startMicrosoft();
    await a.store.signIns.startMicrosoft();
    await a.store.signIns.startEly();
    expect(a.calls.filter((c) => c.cmd.startsWith("start_")).length).toBe(1);
    a.clock.advance(MS_SIGN_IN_WAIT_MS - 1);
    expect(a.store.state.get().microsoft).toEqual({ busy: true, url: "https://ms" });
    a.clock.advance(1);
    expect(a.store.state.get().microsoft).toEqual({ busy: false, url: null });
    expect(a.toasts).toEqual([["error", "app.accounts.toast.msLoginFailed"]]);
    a.emit("ms-login-complete", { mc_username: "Notch", has_ms_id_token: true });
    await settle();
    expect(a.toasts.at(-1)).toEqual(["success", "app.accounts.toast.msLoggedIn"]);
    expect(a.named("get_profile")).toHaveLength(1);
  });
});
