// The main window's online hooks: reports of launches and play time, the announced activity
// following the game, and the toast of a pushed notification.
import { describe, expect, it } from "vitest";
import { Launcher } from "../src/state/launcher";
import { FALLBACK_SETTINGS } from "../src/state/settings-record";
import { fakeDeps } from "./fake-deps";
import { flush, token, until } from "./online-fixture";

const VERSION = { id: "1.21.1", version_type: "release", url: "http://v/1.21.1.json", release_time: "" };

async function root(signedIn: boolean) {
  const world = fakeDeps({
    get_settings: { ...FALLBACK_SETTINGS, interface_language: "en" },
    set_settings: null,
    list_launcher_accounts: [],
    get_profile: { nickname: "Alex" },
    get_selected_profile: { id: "p1", name: "Create Above", game_version: "1.21.1", loader: "vanilla", loader_version: null },
    get_profiles: [],
    list_installed_versions: ["1.21.1"],
    fetch_versions_for_loader: [VERSION],
    launch_game: { launch_id: 1 },
    set_profile: null,
    get_platform_api_base: "http://api.test",
    get_platform_tokens: signedIn ? { access_token: token("u1"), refresh_token: "r1" } : { access_token: null, refresh_token: null },
  });
  world.api.on("POST", "/stats/report", () => ({ body: { stats: {} } }));
  world.api.on("POST", "/presence/heartbeat", () => ({ body: { presence: { user_id: "u1", online: true } } }));
  world.api.on("POST", "/launcher/sessions", () => ({ body: { session: { id: "s1" } } }));
  const launcher = new Launcher(world.deps);
  await launcher.start();
  await until(() => launcher.online.tokens.loaded());
  return { ...world, launcher };
}

const reports = (w: Awaited<ReturnType<typeof root>>) => w.api.sent.filter((r) => r.path === "/stats/report").map((r) => r.body);
const activities = (w: Awaited<ReturnType<typeof root>>) => w.api.sent.filter((r) => r.path === "/presence/heartbeat").map((r) => (r.body as { activity: { kind: string; started_at: string | null } }).activity);

describe("the root's online hooks", () => {
  it("reports a launch, announces the game while it runs and the launcher after it ended", async () => {
    const w = await root(true);
    await until(() => activities(w).length === 1);
    expect(activities(w)[0]).toMatchObject({ kind: "launcher", launcher_tab: "play" });
    await w.launcher.game.launch();
    await until(() => reports(w).length === 1);
    expect(reports(w)).toEqual([{ launched: true }]);
    w.clock.advance(25_000);
    await until(() => activities(w).length === 2);
    expect(activities(w)[1]).toMatchObject({ kind: "playing_modpack", modpack_name: "Create Above", started_at: new Date(w.clock.now() - 25_000).toISOString() });
    w.emit("game-process-exited", { exit_code: 0, launch_id: 1 });
    w.clock.advance(25_000);
    await until(() => activities(w).length === 3);
    expect(activities(w)[2]).toMatchObject({ kind: "launcher", started_at: null });
  });

  it("reports whole seconds of positive play time, and nothing while signed out", async () => {
    const w = await root(true);
    for (const delta of [90.7, 0, -3, Number.NaN, 0.4, "12"]) w.emit("playtime-updated", { profile_id: "p1", delta_seconds: delta, total_seconds: 100 });
    await until(() => reports(w).length === 1);
    await flush();
    expect(reports(w)).toEqual([{ playtime_seconds_delta: 90 }]);

    const out = await root(false);
    out.emit("playtime-updated", { profile_id: "p1", delta_seconds: 60, total_seconds: 100 });
    await out.launcher.game.launch();
    await flush();
    expect(out.api.sent).toEqual([]);
  });

  it("shows a pushed notification as an info toast in the interface language", async () => {
    const w = await root(true);
    await until(() => w.sockets.length === 1);
    w.sockets[0].open();
    w.sockets[0].push({ type: "notification", payload: { notification_type: "achievement", payload: { code: "first_launch" } } });
    w.sockets[0].push({ type: "notification", payload: { notification_type: "news", payload: {} } });
    w.sockets[0].push({ type: "notification", payload: { notification_type: "friend_request", payload: { from_nickname: "<img src=x onerror=alert(1)>" } } });
    const shown = w.launcher.notifications.state.get().centre.map((i) => [i.kind, i.message]);
    expect(shown.reverse()).toEqual([
      ["info", "Achievement: Into the world"],
      ["info", "System notification"],
      ["info", "Friend request from <img src=x onerror=alert(1)>"],
    ]);
    expect(w.sounds).toEqual(Array(3).fill("/launcher-assets/sounds/notification.mp3"));
  });

  it("says the session ended when the server refuses to renew it (a revoked session)", async () => {
    const w = await root(true);
    w.api.on("GET", "/friends", () => ({ status: 401, body: { error: "unauthorized" } }));
    w.api.on("POST", "/auth/refresh", () => ({ status: 401, body: { error: "invalid refresh token" } }));
    await w.launcher.online.api.request("/friends").catch(() => {});
    await until(() => w.launcher.online.tokens.access() === null, "signed out");
    const shown = () => w.launcher.notifications.state.get().centre.map((i) => [i.kind, i.message]);
    await until(() => shown().length > 0, "a notice");
    expect(shown()).toEqual([["warning", "Quarnel session expired. Sign in again."]]);
  });
});
