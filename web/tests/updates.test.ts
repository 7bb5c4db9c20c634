// The update status machine over a fake updater: checks from start and by hand, the popup and
// the version it was shown for, preview, download and install, and the version badge.
import { describe, expect, it } from "vitest";
import type { NewsBanner } from "../src/state/feed/banners";
import { BADGE_SESSION_KEY, versionBadge, type UpdateStatus } from "../src/state/updates/badge";
import { FORCE_POPUP_KEY, LAST_SHOWN_KEY, Updates, type UpdateProgressEvent, type UpdateRecord, type UpdateSettings } from "../src/state/updates/updates";
import { compareVersions } from "../src/state/updates/version-order";
import { deferred, ManualClock, memoryStorage, settle } from "./fake-deps";

const POPUP: NewsBanner = { imageUrl: "popup.png", type: "popup", title: "Новое" };
const PLAIN: NewsBanner = { imageUrl: "plain.png" };

interface WorldOptions {
  settings?: UpdateSettings;
  offers?: (UpdateRecord | null | Error)[];
  banners?: NewsBanner[] | Error;
  stored?: Record<string, string>;
  idle?: Promise<void>;
}

// `fail` is where the offer fails, with the native message it fails with.
function record(
  version: string,
  events: UpdateProgressEvent[] = [],
  fail?: { at: "download" | "install"; message: string },
  installable = true,
  refused: string | null = null,
): UpdateRecord & { installed: number; downloads: number } {
  const r = {
    version,
    installable,
    downloadPage: installable ? null : "https://example.test/releases",
    refused,
    installed: 0,
    downloads: 0,
    async download(onEvent: (e: UpdateProgressEvent) => void) {
      r.downloads++;
      for (const e of events) onEvent(e);
      if (fail?.at === "download") throw fail.message;
    },
    async install() {
      if (fail?.at === "install") throw fail.message;
      r.installed++;
    },
  };
  return r;
}

function world(options: WorldOptions = {}) {
  const clock = new ManualClock();
  const storage = new Map(Object.entries(options.stored ?? {}));
  const session = new Map<string, string>();
  const notes: string[] = [];
  const logs: string[] = [];
  const opened: string[] = [];
  let relaunched = 0;
  let closed = 0;
  let checks = 0;
  let loads = 0;
  const offers = [...(options.offers ?? [])];
  let settings: UpdateSettings | undefined = options.settings ?? {};
  const updates = new Updates(
    {
      check: async () => {
        checks++;
        const next = offers.length > 1 ? offers.shift() : offers[0];
        if (next instanceof Error) throw next;
        return next ?? null;
      },
      relaunch: async () => void relaunched++,
      openUrl: async (url) => void opened.push(url),
      settings: () => settings,
      appVersion: () => "3.2.12",
      loadBanners: async () => {
        loads++;
        if (options.banners instanceof Error) throw options.banners;
        return options.banners ?? [];
      },
      cachedBanners: () => undefined,
      notify: (kind, key, values, detail) => void notes.push(`${kind}:${key}${values?.version ? `:${values.version}` : ""}${detail ? ` (${detail})` : ""}`),
      log: (message) => void logs.push(message),
      whenIdle: () => options.idle ?? Promise.resolve(),
      closeAnyway: async () => void closed++,
    },
    memoryStorage(storage),
    memoryStorage(session),
    clock,
  );
  return {
    updates,
    clock,
    storage,
    session,
    notes,
    logs,
    opened,
    setSettings: (s: UpdateSettings | undefined) => void (settings = s),
    counts: () => ({ checks, loads, relaunched, closed }),
    state: () => updates.state.get(),
  };
}

describe("update check", () => {
  it("ends in the state, badge, popup and notice each case asks for", async () => {
    const cases: {
      name: string;
      options: WorldOptions;
      check: { silent?: boolean; source?: "manual" | "startup" };
      status: UpdateStatus;
      popup: boolean;
      notes: string[];
      badge: string | undefined;
      lastShown?: string;
    }[] = [
      { name: "manual, popup artwork", options: { offers: [record("3.2.13")], banners: [PLAIN, POPUP] }, check: {}, status: "available", popup: true, notes: [], badge: "outdated", lastShown: "3.2.13" },
      { name: "manual, no artwork", options: { offers: [record("3.2.13")], banners: [PLAIN] }, check: {}, status: "available", popup: false, notes: ["info:settings.updates.available:3.2.13"], badge: "outdated" },
      { name: "manual, artwork fails to load", options: { offers: [record("3.2.13")], banners: new Error("offline") }, check: {}, status: "available", popup: false, notes: ["info:settings.updates.available:3.2.13"], badge: "outdated" },
      { name: "manual, popup once shown is shown again", options: { offers: [record("3.2.13")], banners: [POPUP], stored: { [LAST_SHOWN_KEY]: "3.2.13" } }, check: {}, status: "available", popup: true, notes: [], badge: "outdated" },
      { name: "start-up, version already shown", options: { offers: [record("3.2.13")], banners: [POPUP], stored: { [LAST_SHOWN_KEY]: "3.2.13" } }, check: { silent: true, source: "startup" }, status: "available", popup: false, notes: [], badge: "outdated" },
      { name: "start-up, new version, no artwork", options: { offers: [record("3.2.13")], banners: [] }, check: { silent: true, source: "startup" }, status: "available", popup: false, notes: ["info:settings.updates.released:3.2.13"], badge: "outdated", lastShown: "3.2.13" },
      { name: "manual, new-update notices off", options: { offers: [record("3.2.13")], banners: [POPUP], settings: { notify_new_update: false } }, check: {}, status: "available", popup: false, notes: [], badge: "outdated" },
      { name: "nothing offered", options: { offers: [null] }, check: {}, status: "up-to-date", popup: false, notes: ["info:settings.updates.noneFound"], badge: "latest" },
      { name: "nothing offered, silent", options: { offers: [null] }, check: { silent: true }, status: "up-to-date", popup: false, notes: [], badge: "latest" },
      // The page does not take an offer that is not newer than the program.
      { name: "offer not newer", options: { offers: [record("3.2.12")] }, check: {}, status: "up-to-date", popup: false, notes: ["info:settings.updates.noneFound"], badge: "latest" },
      { name: "check fails", options: { offers: [new Error("offline")] }, check: {}, status: "error", popup: false, notes: ["info:settings.updates.checkFailed"], badge: undefined },
      { name: "check fails, silent", options: { offers: [new Error("offline")] }, check: { silent: true }, status: "error", popup: false, notes: [], badge: undefined },
    ];
    for (const c of cases) {
      const w = world(c.options);
      await w.updates.check(c.check);
      expect({ name: c.name, status: w.state().status, popup: w.state().popup !== null, notes: w.notes, badge: w.session.get(BADGE_SESSION_KEY) }).toEqual({
        name: c.name,
        status: c.status,
        popup: c.popup,
        notes: c.notes,
        badge: c.badge,
      });
      if (c.lastShown) expect(w.storage.get(LAST_SHOWN_KEY), c.name).toBe(c.lastShown);
    }
  });

  it("with automatic install a start-up check downloads, installs and restarts without a popup", async () => {
    const offer = record("3.2.13", [{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } }]);
    const w = world({ offers: [offer], banners: [POPUP], settings: { auto_install_updates: true } });
    await w.updates.check({ silent: true, source: "startup" });
    expect(w.state().popup).toBeNull();
    expect(offer.installed).toBe(1);
    expect(w.counts().relaunched).toBe(1);
    expect(w.notes).toEqual(["success:settings.updates.installedRestart"]);
  });

  it("an automatic install waits, downloaded and at 99 %, until no game runs and nothing installs", async () => {
    const idle = deferred<void>();
    const offer = record("3.2.13", [{ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } }]);
    const w = world({ offers: [offer], settings: { auto_install_updates: true }, idle: idle.promise });
    const running = w.updates.check({ silent: true, source: "startup" });
    await settle();
    expect(w.state()).toMatchObject({ status: "downloading", percent: 99 });
    expect(offer.installed).toBe(0);
    idle.resolve();
    await running;
    expect(offer.installed).toBe(1);
  });

  it("runs at start 2 s after the settings arrive, and not when turned off before then", async () => {
    const w = world({ offers: [null] });
    w.setSettings(undefined);
    w.updates.settingsChanged();
    w.clock.advance(5000);
    expect(w.counts().checks).toBe(0);
    w.setSettings({ check_updates_on_start: true });
    w.updates.settingsChanged();
    w.clock.advance(1500);
    w.setSettings({ check_updates_on_start: false });
    w.updates.settingsChanged();
    w.clock.advance(5000);
    expect(w.counts().checks).toBe(0);
    w.setSettings({ check_updates_on_start: true });
    w.updates.settingsChanged();
    w.clock.advance(1999);
    expect(w.counts().checks).toBe(0);
    w.clock.advance(1);
    expect(w.counts().checks).toBe(1);
    // Once per page.
    w.updates.settingsChanged();
    w.clock.advance(5000);
    expect(w.counts().checks).toBe(1);
    await settle();
    expect(w.notes).toEqual([]);
  });
});

describe("download and install", () => {
  it("counts the percent from the events and never shows 100 before the install starts", async () => {
    const seen: (number | null)[] = [];
    const events: UpdateProgressEvent[] = [
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 400 } },
      { event: "Progress", data: { chunkLength: 599 } },
      { event: "Progress", data: { chunkLength: 1 } },
      { event: "Finished" },
    ];
    const offer = record("3.2.13", events);
    const w = world({ offers: [offer] });
    const off = w.updates.state.subscribe(() => seen.push(w.state().status === "downloading" ? w.state().percent : -1));
    await w.updates.check({ silent: true });
    await w.updates.downloadAndInstall(offer);
    off();
    expect(seen.filter((p) => p !== -1)).toEqual([0, 40, 99, 99]);
    expect(w.state()).toMatchObject({ status: "installing", percent: 100 });
    expect(w.counts().relaunched).toBe(1);
  });

  it("a failed install says it failed and why, and returns to available so the user can try again", async () => {
    const cases = [
      { at: "download", message: "the package did not verify: verifying the package signature: the signature does not match the package", key: "notGenuine" },
      { at: "install", message: "the package did not verify: the package is version 3.2.11, not the offered 3.2.13", key: "notGenuine" },
      { at: "download", message: "the download stopped: http://127.0.0.1:1/p.tar.gz: nothing received for 30000 ms", key: "downloadStopped" },
      { at: "download", message: "the disk is full: writing the package: No space left on device", key: "diskFull" },
      { at: "install", message: "the disk is full: installing the update: unpacking the package: No space left on device", key: "diskFull" },
      { at: "download", message: "downloading the update: 404 Not Found for http://127.0.0.1:1/p.tar.gz", key: "download" },
      { at: "install", message: "installing the update: swapping in the new program folder: Invalid argument", key: "install" },
    ] as const;
    for (const c of cases) {
      const w = world({ offers: [record("3.2.13", [], { at: c.at, message: c.message })] });
      await w.updates.check({ silent: true });
      await w.updates.downloadAndInstall();
      const failure = { key: `settings.updates.failed.${c.key}`, detail: c.message };
      expect(w.state(), c.message).toMatchObject({ status: "available", percent: null, version: "3.2.13", failure, refused: c.key === "notGenuine" });
      expect(w.notes, c.message).toEqual([`error:${failure.key} (${c.message})`]);
      expect(w.logs).toEqual(["Update install failed:"]);
      expect(w.counts().relaunched).toBe(0);
    }
  });

  it("a close during a download asks first: kept open, or closed when the user says so", async () => {
    const idle = deferred<void>();
    const w = world({ offers: [record("3.2.13")], settings: { auto_install_updates: true }, idle: idle.promise });
    const running = w.updates.check({ silent: true, source: "startup" });
    await settle();
    w.updates.closeRequested();
    expect(w.state()).toMatchObject({ status: "downloading", closeAsked: true });
    w.updates.keepOpen();
    expect(w.state().closeAsked).toBe(false);
    expect(w.counts().closed).toBe(0);
    w.updates.closeRequested();
    await w.updates.closeAnyway();
    expect(w.state().closeAsked).toBe(false);
    expect(w.counts().closed).toBe(1);
    idle.resolve();
    await running;

    // One that comes when no download runs (it ended meanwhile) asks nothing.
    const after = world({ offers: [record("3.2.13")] });
    await after.updates.check({ silent: true });
    after.updates.closeRequested();
    await settle();
    expect(after.state()).toMatchObject({ status: "available", closeAsked: false });
    expect(after.counts().closed).toBe(1);

    // Nor one that only hides the window to the tray, where the download goes on.
    const tray = world({ offers: [record("3.2.13")], settings: { auto_install_updates: true, minimize_to_tray_on_close: true }, idle: deferred<void>().promise });
    void tray.updates.check({ silent: true, source: "startup" });
    await settle();
    tray.updates.closeRequested();
    await settle();
    expect(tray.state()).toMatchObject({ status: "downloading", closeAsked: false });
    expect(tray.counts().closed).toBe(1);
  });

  it("an automatic install passes over a package refused before, says so, and fetches a newer one", async () => {
    const reason = "the package did not verify: verifying the package signature: the signature does not match the package";
    const refused = record("3.2.13", [], undefined, true, reason);
    const w = world({ offers: [refused], banners: [], settings: { auto_install_updates: true } });
    await w.updates.check({ silent: true, source: "startup" });
    expect(refused.downloads).toBe(0);
    expect(w.state()).toMatchObject({ status: "available", refused: true, failure: { key: "settings.updates.failed.notGenuine", detail: reason } });
    expect(w.notes).toEqual(["info:settings.updates.released:3.2.13"]);
    // Asked by the user, it is fetched again.
    await w.updates.downloadAndInstall(refused);
    expect(refused.installed).toBe(1);

    const newer = record("3.2.14");
    const next = world({ offers: [newer], settings: { auto_install_updates: true } });
    await next.updates.check({ silent: true, source: "startup" });
    expect(newer.installed).toBe(1);
  });

  it("looks the release up again and, when nothing is offered any more, is up to date (also after a preview)", async () => {
    const w = world({ offers: [record("3.2.13"), null], banners: [] });
    await w.updates.check({ silent: true });
    expect(w.state().status).toBe("available");
    await w.updates.downloadAndInstall();
    expect(w.state()).toMatchObject({ status: "up-to-date", version: null });
    expect(versionBadge(w.state().status, memoryStorage(w.session))).toBe("latest");

    const previewed = world({ offers: [null], banners: [] });
    await previewed.updates.preview();
    expect(previewed.state()).toMatchObject({ version: "preview", popup: { type: "popup", imageUrl: "2.1.0.png" } });
    await previewed.updates.downloadAndInstall();
    expect(previewed.state()).toMatchObject({ status: "up-to-date", popup: null });
    expect(previewed.counts().checks).toBe(1);
  });

  it("without a record or a version nothing happens", async () => {
    const w = world({ offers: [record("3.2.13")] });
    await w.updates.downloadAndInstall();
    expect(w.counts().checks).toBe(0);
    expect(w.state().status).toBe("idle");
  });

  it("where the program cannot replace itself, the download page opens instead", async () => {
    const w = world({ offers: [record("3.2.13", [], undefined, false)] });
    await w.updates.check({ silent: true });
    expect(w.state()).toMatchObject({ status: "available", installable: false });
    await w.updates.downloadAndInstall();
    expect(w.opened).toEqual(["https://example.test/releases"]);
    expect(w.state().status).toBe("available");
  });

  it("the preview uses the feed's popup artwork, else the built-in one", async () => {
    const w = world({ banners: [PLAIN, POPUP] });
    await w.updates.preview();
    expect(w.state().popup).toEqual(POPUP);
    const failing = world({ banners: new Error("offline") });
    await failing.updates.preview();
    expect(failing.state().popup?.title).toBe("Обновление");
    expect(failing.logs).toEqual(["Failed to fetch banners for popup preview:"]);

    // A stored request shows it once, 800 ms after start.
    const forced = world({ banners: [POPUP], stored: { [FORCE_POPUP_KEY]: "1" } });
    forced.updates.startForcedPopup();
    expect(forced.storage.has(FORCE_POPUP_KEY)).toBe(false);
    forced.clock.advance(799);
    expect(forced.state().popup).toBeNull();
    forced.clock.advance(1);
    await settle();
    expect(forced.state().popup).toEqual(POPUP);
  });
});

describe("version badge", () => {
  it("follows the status, else the session's last result", () => {
    const cases: [UpdateStatus, string | undefined, string][] = [
      ["available", "latest", "outdated"],
      ["up-to-date", "outdated", "latest"],
      ["checking", "outdated", "outdated"],
      ["error", "latest", "latest"],
      ["idle", undefined, "unknown"],
      ["idle", "junk", "unknown"],
    ];
    for (const [status, stored, badge] of cases) {
      const session = new Map<string, string>(stored ? [[BADGE_SESSION_KEY, stored]] : []);
      expect([status, stored, versionBadge(status, memoryStorage(session))]).toEqual([status, stored, badge]);
    }
  });
});

describe("version order", () => {
  it("orders release versions as the native updater does", () => {
    const cases: [string, string, number | null][] = [
      ["3.2.13", "3.2.12", 1],
      ["3.10.0", "3.9.0", 1],
      ["3.2.12", "3.2.12", 0],
      ["3.3.0-beta.1", "3.3.0", -1],
      ["3.3.0-beta.11", "3.3.0-beta.2", 1],
      ["3.3.0-alpha.beta", "3.3.0-alpha.1", 1],
      ["3.3.0-alpha.1", "3.3.0-alpha", 1],
      ["v3.3.0", "3.3.0+build", 0],
      ["3.3", "3.2.12", null],
      ["preview", "3.2.12", null],
    ];
    for (const [a, b, sign] of cases) {
      const c = compareVersions(a, b);
      expect([a, b, c === null ? null : Math.sign(c)]).toEqual([a, b, sign]);
    }
  });
});
