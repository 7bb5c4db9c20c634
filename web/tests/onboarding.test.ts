import { describe, expect, it } from "vitest";
import type { ImportableInstance } from "../src/bridge/records";
import { Accounts, activeLabel } from "../src/state/accounts";
import { MS_SIGN_IN_WAIT_MS } from "../src/state/accounts-sign-in";
import { Launcher } from "../src/state/launcher";
import { AUTO_SCAN_ORDER, ImportStep, mergeFound } from "../src/state/onboarding/import-step";
import { Onboarding, SIGNED_IN_PAUSE_MS } from "../src/state/onboarding/onboarding";
import { decideRootView, tourStartsNow } from "../src/state/onboarding/show-rule";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { placeCard, type Placement, type Rect } from "../src/state/tour/placement";
import { TOUR_STEPS } from "../src/state/tour/tour";
import { deferred, fakeDeps, memoryStorage, settle } from "./fake-deps";
import { importable } from "./importable";

const storage = (entries: Record<string, string>) => memoryStorage(new Map(Object.entries(entries)));

describe("whether onboarding shows", () => {
  it.each<[string, boolean | undefined, Record<string, string>, ReturnType<typeof decideRootView>]>([
    ["no record yet", undefined, { "quarnelapp:force_onboarding": "1" }, { view: "loading", recordCompletion: false }],
    ["a first start", false, {}, { view: "onboarding", recordCompletion: false }],
    ["completed in the settings", true, {}, { view: "shell", recordCompletion: false }],
    ["the force key beats the settings", true, { "quarnelapp:force_onboarding": "1" }, { view: "onboarding", recordCompletion: false }],
    ["only the local key: the shell, and the settings learn it", false, { "quarnelapp:onboarding_completed": "1" }, { view: "shell", recordCompletion: true }],
    ["a local key other than 1 does not count", false, { "quarnelapp:onboarding_completed": "true" }, { view: "onboarding", recordCompletion: false }],
  ])("%s", (_name, completed, keys, decision) => {
    expect(decideRootView(completed, storage(keys))).toEqual(decision);
  });

  it("starts the tour after onboarding unless seen, or once when forced", () => {
    expect(tourStartsNow(true, storage({}))).toBe(true);
    expect(tourStartsNow(true, storage({ "quarnelapp:product_tour_completed": "1" }))).toBe(false);
    expect(tourStartsNow(false, storage({}))).toBe(false);
    const forced = storage({ "quarnelapp:force_product_tour": "1", "quarnelapp:product_tour_completed": "1" });
    expect([tourStartsNow(false, forced), tourStartsNow(false, forced)]).toEqual([true, false]);
  });
});

describe("tour card placement", () => {
  const W = 1280;
  const V = 720;
  const card = (h: Rect, preferred: Placement, w = 380, height = 260, width = W, tall = V) => placeCard(h, w, height, width, tall, preferred);
  it.each<[string, Rect, Placement, { top: number; left: number }]>([
    ["right of the sidebar", { top: 100, left: 10, width: 100, height: 400 }, "right", { top: 170, left: 130 }],
    ["above the launch controls, centred on them", { top: 500, left: 200, width: 800, height: 150 }, "top", { top: 220, left: 410 }],
    ["below a target on the top edge", { top: 30, left: 900, width: 200, height: 40 }, "bottom", { top: 90, left: 810 }],
    ["near the right edge with right preferred: the first side that fits is top", { top: 300, left: 1180, width: 80, height: 60 }, "right", { top: 20, left: 884 }],
    ["right preferred, top and bottom blocked: left", { top: 150, left: 1100, width: 100, height: 420 }, "right", { top: 230, left: 700 }],
  ])("%s", (_name, h, preferred, place) => {
    expect(card(h, preferred)).toEqual(place);
  });

  it("no side fits: the roomiest side, clamped into the window (top margin or bottom, centred)", () => {
    expect(card({ top: 5, left: 5, width: 1270, height: 700 }, "right")).toEqual({ top: 444, left: 450 });
    expect(card({ top: 40, left: 0, width: 1280, height: 680 }, "left")).toEqual({ top: 16, left: 450 });
    // A small window: every side's card, clamped, lands on the target: top or bottom, centred.
    expect(placeCard({ top: 100, left: 150, width: 100, height: 40 }, 200, 260, 400, 300, "bottom")).toEqual({ top: 24, left: 100 });
    expect(placeCard({ top: 100, left: 150, width: 100, height: 40 }, 200, 260, 400, 240, "top")).toEqual({ top: 16, left: 100 });
  });

  it("a roomiest side whose card, clamped into the window, would cover the target gives way to the next", () => {
    // The accounts step: the platform panel in the middle, 363 px on either side for a 380 px
    // card. Left and right, clamped, lie on the panel; so do top and bottom: top margin, centred.
    expect(card({ top: 237, left: 379, width: 522, height: 370 }, "left")).toEqual({ top: 16, left: 450 });
    // Left has the most room but its card, clamped, covers the target, and so does the right one;
    // the top's, moved down to the margin, stays clear.
    expect(card({ top: 290, left: 350, width: 600, height: 200 }, "left")).toEqual({ top: 16, left: 460 });
  });

  it("has ten steps with their anchors", () => {
    expect(TOUR_STEPS.map((s) => s.target ?? "—")).toEqual([
      "—",
      "tour-sidebar",
      "tour-launch-controls",
      "tour-profiles",
      "tour-sidebar-settings",
      "tour-sidebar-mods",
      "tour-sidebar-modpacks",
      "tour-account-switcher",
      "tour-platform-register",
      "—",
    ]);
  });
});

const instance = importable;

function importStep(handlers: Record<string, unknown>) {
  const world = fakeDeps(handlers);
  const events: string[] = [];
  const step = new ImportStep(world.deps, {
    t: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
    locale: () => "en-US",
    pickFolder: async () => "/picked",
    done: () => void events.push("done"),
    imported: () => void events.push("imported"),
  });
  return { ...world, step, events };
}

describe("onboarding's import step", () => {
  it("an automatic scan asks every launcher in order, lists an instance found twice once, by name", async () => {
    const same = instance("prism_launcher", "/p/Shared", "shared");
    const { step, named } = importStep({
      list_importable_instances: ({ launcherType }: Record<string, unknown>) => {
        if (launcherType === "prism_launcher") return [instance("prism_launcher", "/p/Zeta", "Zeta"), same];
        if (launcherType === "multi_m_c") return [same, instance("multi_m_c", "/m/Alpha", "alpha")];
        if (launcherType === "curse_forge") throw "no such folder";
        return null;
      },
    });
    await step.scan();
    expect(named("list_importable_instances")).toEqual(AUTO_SCAN_ORDER.map((launcherType) => ({ launcherType, basePath: null })));
    const s = step.state.get();
    expect(s.instances.map((i) => i.display_name)).toEqual(["alpha", "shared", "Zeta"]);
    expect(s.selected).toEqual(["multi_m_c::/m/Alpha", "prism_launcher::/p/Shared", "prism_launcher::/p/Zeta"]);
    expect([s.error, s.scanned, s.scanning]).toEqual([null, true, false]);
    expect(mergeFound([[same], [same]], "en").length).toBe(1);
  });

  it("a chosen launcher scans its folder once; a failure shows its text; a late answer for another launcher is dropped", async () => {
    const slow = deferred<ImportableInstance[]>();
    let lookup: Promise<string | null> | null = null;
    const { step, named } = importStep({
      default_external_launcher_path: ({ launcherType }: Record<string, unknown>) => lookup ?? (launcherType === "multi_m_c" ? "/home/u/.local/share/multimc" : null),
      list_importable_instances: ({ launcherType }: Record<string, unknown>) => {
        if (launcherType === "multi_m_c") return slow.promise;
        throw "Путь не найден. Укажите папку лаунчера";
      },
    });
    await step.chooseLauncher("multi_m_c");
    expect(step.state.get().path).toBe("/home/u/.local/share/multimc");
    const scanning = step.scan();
    await step.chooseLauncher("a_t_launcher");
    slow.resolve([instance("multi_m_c", "/m/A", "A")]);
    await scanning;
    expect([step.state.get().instances, step.state.get().path]).toEqual([[], ""]);
    step.setPath("  /atl  ");
    await step.scan();
    expect(named("list_importable_instances").at(-1)).toEqual({ launcherType: "a_t_launcher", basePath: "/atl" });
    // The page's words lead, the native reason beneath them.
    expect(step.state.get().error).toEqual({ text: "onboarding.import.scanFailed", detail: "Путь не найден. Укажите папку лаунчера" });

    // A folder typed while the default place is still being looked up stays.
    const late = deferred<string | null>();
    lookup = late.promise;
    const choosing = step.chooseLauncher("multi_m_c");
    step.setPath("/typed");
    late.resolve("/home/u/.local/share/multimc");
    await choosing;
    expect(step.state.get().path).toBe("/typed");
    // Nor does another launcher picked from the list empty it.
    await step.chooseLauncher("prism_launcher");
    await step.scan();
    expect([step.state.get().path, named("list_importable_instances").at(-1)]).toEqual(["/typed", { launcherType: "prism_launcher", basePath: "/typed" }]);
  });

  it("imports three in list order; the second failing stops the run, keeps the first imported and shows the error", async () => {
    const found = [instance("unknown", "/x/A", "A"), instance("prism_launcher", "/x/B", "B"), instance("multi_m_c", "/x/C", "C")];
    const progress: (string | null)[] = [];
    const { step, named, events } = importStep({
      list_importable_instances: found,
      import_selected_external_instance: ({ displayName }: Record<string, unknown>) => {
        progress.push(step.state.get().progress);
        if (displayName === "B") throw "Папка сборки не найдена";
        return { id: String(displayName) };
      },
    });
    await step.chooseLauncher("curse_forge");
    step.setPath(" /x ");
    await step.scan();
    await step.importSelected();
    expect(named("import_selected_external_instance")).toEqual([
      { launcherType: "curse_forge", basePath: "/x", instancePath: "/x/A", displayName: "A", loader: "fabric", gameVersion: "1.20.1", iconPath: null },
      { launcherType: "prism_launcher", basePath: "/x", instancePath: "/x/B", displayName: "B", loader: "fabric", gameVersion: "1.20.1", iconPath: null },
    ]);
    expect(progress).toEqual(['onboarding.import.progress {"current":1,"total":3,"name":"A"}', 'onboarding.import.progress {"current":2,"total":3,"name":"B"}']);
    const s = step.state.get();
    expect([s.error, s.importing, s.progress, events]).toEqual([{ text: "onboarding.import.errorGeneric", detail: "Папка сборки не найдена" }, false, null, ["imported"]]);
    // What was imported leaves the selection: trying again goes on with the rest.
    expect(s.selected).toEqual(["prism_launcher::/x/B", "multi_m_c::/x/C"]);
  });
});

// Onboarding over the accounts store whose browser sign-ins it shares.
function onboarding(handlers: Record<string, unknown> = {}) {
  const world = fakeDeps({ list_launcher_accounts: [], get_profile: { nickname: "" }, ...handlers });
  const events: string[] = [];
  const accounts = new Accounts(world.deps, {
    notify: (kind, message) => void events.push(`toast ${kind} ${message}`),
    text: (key) => key,
    language: () => "ru",
    openUrl: async (url) => void events.push(`open ${url}`),
    playSound: () => {},
  });
  const flow = new Onboarding(world.deps, accounts.signIns, {
    t: (key) => key,
    language: () => "ru",
    locale: () => "ru-RU",
    setLanguage: (l) => void events.push(`language ${l}`),
    reloadIdentity: async () => void events.push("identity"),
    pickFolder: async () => null,
    instancesChanged: () => {},
    complete: () => void events.push("complete"),
  });
  const waiting = (provider: "ely" | "microsoft") => accounts.state.get()[provider];
  return { ...world, flow, events, waiting };
}

describe("onboarding's sign-ins", () => {
  it("a completion that arrives while the browser sign-in starts is not missed, and the step moves on 600 ms later", async () => {
    const world = onboarding({ list_importable_instances: null });
    world.handlers.start_ms_oauth = () => {
      world.emit("ms-login-complete", { has_ms_access_token: true });
      return "https://login.test/authorize";
    };
    world.flow.go("account-microsoft");
    await world.flow.signIn.signInWithMicrosoft();
    expect(world.named("start_ms_oauth")).toEqual([{ language: "ru" }]);
    expect(world.flow.signIn.microsoft.get()).toEqual({ error: null, success: true });
    expect(world.waiting("microsoft")).toEqual({ busy: false, url: null });
    // The outcome is the step's own: no notification, and no browser for a finished sign-in.
    expect(world.events).toEqual(["identity"]);
    world.clock.advance(SIGNED_IN_PAUSE_MS - 1);
    expect(world.flow.state.get().step).toBe("account-microsoft");
    world.clock.advance(1);
    expect(world.flow.state.get().step).toBe("import-migration");
    // The import step's first showing scans once.
    expect(world.named("list_importable_instances")).toHaveLength(1);
  });

  it("Ely.by: the browser's failure event shows its text; a password sign-in failure shows the native text or the generic one", async () => {
    const world = onboarding({ start_ely_oauth: "https://ely.test/oauth", ely_login_with_password: () => Promise.reject("") });
    world.flow.chooseAccount("ely");
    await world.flow.signIn.signInWithElyBrowser();
    expect(world.waiting("ely")).toEqual({ busy: true, url: "https://ely.test/oauth" });
    world.emit("ely-login-failed", "Доступ запрещён");
    expect(world.flow.signIn.ely.get().error).toBe("Доступ запрещён");
    expect(world.waiting("ely").busy).toBe(false);
    expect(world.events).toEqual(["open https://ely.test/oauth"]);
    // Both subscriptions went with the outcome: a late completion changes nothing.
    world.emit("ely-login-complete", {});
    expect(world.flow.signIn.ely.get().success).toBe(false);
    world.flow.signIn.setLogin("  steve ");
    await world.flow.signIn.signInWithPassword("hunter2");
    expect(world.named("ely_login_with_password")).toEqual([{ username: "steve", password: "hunter2", totpToken: null }]);
    expect(world.flow.signIn.ely.get().error).toBe("onboarding.ely.errorGeneric");
    expect(JSON.stringify(world.flow.signIn.ely.get())).not.toContain("hunter2");
    expect(world.logs.join(" ")).not.toContain("hunter2");
  });

  it("Ely.by: an account with two-factor protection is asked for its code, which goes after the password; a code not taken says so", async () => {
    const answers = [Promise.reject("ELYBY_2FA_REQUIRED"), Promise.reject("ELYBY_2FA_REQUIRED"), Promise.resolve(null)];
    const world = onboarding({ ely_login_with_password: () => answers.shift(), list_importable_instances: null });
    world.flow.chooseAccount("ely");
    world.flow.signIn.setLogin("steve");
    await world.flow.signIn.signInWithPassword("hunter2");
    expect(world.flow.signIn.ely.get()).toMatchObject({ needsCode: true, error: null, passwordBusy: false, success: false });
    // Without a code nothing is sent.
    await world.flow.signIn.signInWithPassword("hunter2", "  ");
    expect(world.named("ely_login_with_password")).toHaveLength(1);
    await world.flow.signIn.signInWithPassword("hunter2", " 111111 ");
    expect(world.flow.signIn.ely.get()).toMatchObject({ needsCode: true, error: "onboarding.ely.totpWrong" });
    await world.flow.signIn.signInWithPassword("hunter2", "222222");
    expect(world.named("ely_login_with_password")).toEqual([
      { username: "steve", password: "hunter2", totpToken: null },
      { username: "steve", password: "hunter2", totpToken: "111111" },
      { username: "steve", password: "hunter2", totpToken: "222222" },
    ]);
    expect(world.flow.signIn.ely.get()).toMatchObject({ success: true, error: null });
    expect(JSON.stringify(world.flow.signIn.ely.get())).not.toContain("222222");
    // Another login is another account, whose need is not known yet.
    world.flow.signIn.setLogin("alex");
    expect(world.flow.signIn.ely.get().needsCode).toBe(false);
  });

  it("Microsoft: a failure the native side sends shows its reason in the step at once", async () => {
    const world = onboarding({ start_ms_oauth: "https://login.test/c" });
    await world.flow.signIn.signInWithMicrosoft();
    world.emit("ms-login-failed", { reason: "declined", message: "Вход через Microsoft отменён" });
    expect(world.flow.signIn.microsoft.get().error).toBe("app.accounts.msFailure.declined");
    await world.flow.signIn.signInWithMicrosoft();
    world.emit("ms-login-failed", { reason: "failed", message: "XBL authenticate error 401 Unauthorized: " });
    expect(world.flow.signIn.microsoft.get().error).toBe("XBL authenticate error 401 Unauthorized:");
    expect(world.waiting("microsoft")).toEqual({ busy: false, url: null });
    expect(world.events.filter((e) => e.startsWith("toast"))).toEqual([]);
  });

  it("going away releases a waiting sign-in's subscriptions", async () => {
    const world = onboarding({ start_ms_oauth: "https://login.test/a" });
    await world.flow.signIn.signInWithMicrosoft();
    expect(world.waiting("microsoft")).toEqual({ busy: true, url: "https://login.test/a" });
    world.flow.dispose();
    expect(world.waiting("microsoft").busy).toBe(false);
    world.emit("ms-login-complete", {});
    expect(world.flow.signIn.microsoft.get().success).toBe(false);
    expect(world.events).toEqual(["open https://login.test/a"]);
  });

  it("failures stay in the step: a start that fails or a browser that does not open shows its text, the Microsoft deadline the generic text", async () => {
    const world = onboarding({ start_ms_oauth: () => Promise.reject("Порт 1420 занят"), start_ely_oauth: "https://ely.test/oauth" });
    await world.flow.signIn.signInWithMicrosoft();
    expect(world.flow.signIn.microsoft.get().error).toBe("Порт 1420 занят");
    world.handlers.start_ms_oauth = "https://login.test/b";
    await world.flow.signIn.signInWithMicrosoft();
    expect(world.flow.signIn.microsoft.get().error).toBeNull();
    world.clock.advance(MS_SIGN_IN_WAIT_MS);
    expect(world.flow.signIn.microsoft.get().error).toBe("onboarding.microsoft.errorGeneric");
    expect(world.events.filter((e) => e.startsWith("toast"))).toEqual([]);
  });
});

async function launcher(settings: unknown, keys: Record<string, string> = {}) {
  const world = fakeDeps(
    {
      get_settings: settings,
      set_settings: null,
      list_launcher_accounts: [],
      get_profile: { nickname: "" },
      get_selected_profile: null,
      get_profiles: [],
      take_pending_profile_launch: null,
      take_pending_mrpack_open: null,
      fetch_versions_for_loader: [],
      list_installed_versions: [],
      discord_presence_update: null,
      discord_presence_clear: null,
    },
    keys,
  );
  const root = new Launcher(world.deps);
  await root.start();
  await settle();
  return { ...world, root };
}

describe("onboarding in the window", () => {
  it("the local completion key saves the loaded record with the flag, quietly", async () => {
    const { root, named } = await launcher({ ...FALLBACK_SETTINGS, ram_mb: 12288 }, { "quarnelapp:onboarding_completed": "1" });
    expect(root.root.get()).toBe("shell");
    expect(named("set_settings")).toEqual([{ settings: { ...FALLBACK_SETTINGS, ram_mb: 12288, onboarding_completed: true } }]);
  });

  it("after a failed settings load the local key shows the shell but sends no record (it would be the fallback)", async () => {
    const { root, named } = await launcher(() => Promise.reject("settings.json: denied"), { "quarnelapp:onboarding_completed": "1" });
    expect(root.root.get()).toBe("shell");
    expect(named("set_settings")).toEqual([]);
  });

  it("completing shows the shell and the tour once; a .mrpack opened meanwhile waits for the tour's end", async () => {
    const { root, store, emit, named, clock } = await launcher({ ...FALLBACK_SETTINGS }, { "quarnelapp:force_onboarding": "1" });
    expect(root.root.get()).toBe("onboarding");
    emit("mrpack-open-request", { path: " /home/u/pack.mrpack " });
    root.completeOnboarding();
    expect([root.root.get(), store.get("quarnelapp:onboarding_completed"), store.has("quarnelapp:force_onboarding")]).toEqual(["shell", "1", false]);
    expect(root.tour.state.get()).toEqual({ active: true, index: 0 });
    expect(root.shell.get().openedMrpackPath).toBeNull();
    for (let i = 0; i < 8; i++) root.tour.next();
    expect([root.shell.get().tab, root.accountsSection.get()]).toEqual(["accounts", "platform"]);
    root.tour.next();
    expect(root.shell.get().openedMrpackPath).toBeNull();
    root.tour.next();
    expect([root.tour.state.get().active, store.get("quarnelapp:product_tour_completed"), root.accountsSection.get()]).toEqual([false, "1", "accounts"]);
    expect([root.shell.get().openedMrpackPath, root.shell.get().tab]).toEqual(["/home/u/pack.mrpack", "modpacks"]);
    clock.advance(200);
    expect(named("set_settings").at(-1)).toEqual({ settings: expect.objectContaining({ onboarding_completed: true }) });
  });

  it("a fresh home's nameless account is named as a new account once the shell is the user's, in the chosen language", async () => {
    const nameless = [{ id: "la_1", label: "—", kind: "offline", is_active: true }];
    const { root, named, handlers } = await launcher({ ...FALLBACK_SETTINGS }, { "quarnelapp:force_onboarding": "1" });
    handlers.list_launcher_accounts = nameless;
    handlers.set_profile = (args: { nickname: string }) => {
      handlers.list_launcher_accounts = [{ ...nameless[0], label: args.nickname }];
      handlers.get_profile = { nickname: args.nickname };
      return null;
    };
    await root.accounts.reload();
    expect(named("set_profile")).toEqual([]);
    root.settings.setLanguage("en");
    root.completeOnboarding();
    await settle();
    expect(named("set_profile")).toEqual([{ nickname: "Player1" }]);
    expect(activeLabel(root.accounts.state.get())).toBe("Player1");
    // Named once: a later look changes nothing.
    await root.accounts.nameUnnamed();
    expect(named("set_profile")).toHaveLength(1);
  });

  it("a later start with onboarding done shows no tour", async () => {
    const { root } = await launcher({ ...FALLBACK_SETTINGS, onboarding_completed: true }, { "quarnelapp:onboarding_completed": "1" });
    expect([root.root.get(), root.tour.state.get().active]).toEqual(["shell", false]);
  });
});
