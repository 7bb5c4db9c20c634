// The launcher's own updates: the check (at start and on demand), the update popup and the
// version it was shown for, the preview, and download and install with progress.
import type { TextValues } from "../../i18n";
import type { Clock, KeyValueStorage } from "../deps";
import { BANNER_CACHE_MAX_AGE_MS, isPopupBanner, type NewsBanner } from "../feed/banners";
import { PREVIEW_POPUP } from "../feed/links";
import type { NotificationKind } from "../notifications";
import { Store } from "../store";
import { BADGE_SESSION_KEY, type UpdateStatus } from "./badge";
import { installFailure, type InstallFailure } from "./install-failure";
import { isNewerVersion } from "./version-order";
import { isWebAddress } from "../web-address";

export const STARTUP_CHECK_DELAY_MS = 2000;
export const FORCED_POPUP_DELAY_MS = 800;
export const LAST_SHOWN_KEY = "quarnelapp:lastShownUpdateVersion";
export const FORCE_POPUP_KEY = "quarnelapp:forceUpdatePopup";

export type UpdateProgressEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

// An offered release, as the updater's check hands it over.
export interface UpdateRecord {
  version: string;
  installable: boolean;
  downloadPage: string | null;
  // Why this very package was refused before (the native message), or null.
  refused: string | null;
  download(onEvent: (event: UpdateProgressEvent) => void): Promise<void>;
  install(): Promise<void>;
}

export interface UpdateState {
  status: UpdateStatus;
  version: string | null;
  percent: number | null;
  // The banner the update popup shows; null while it is closed.
  popup: NewsBanner | null;
  // False when the offered release cannot be installed here (the download page is offered).
  installable: boolean;
  downloadPage: string | null;
  // Why the last download or install of the offered release failed; null once another starts.
  failure: InstallFailure | null;
  // The offered package was refused before, so an automatic install passes it over.
  refused: boolean;
  // The window was asked to close while an update downloads or installs: the page asks first.
  closeAsked: boolean;
}

export interface UpdateSettings {
  check_updates_on_start?: boolean;
  auto_install_updates?: boolean;
  notify_new_update?: boolean;
  minimize_to_tray_on_close?: boolean;
}

export interface UpdatesHooks {
  check(): Promise<UpdateRecord | null>;
  relaunch(): Promise<void>;
  openUrl(url: string): Promise<void>;
  // The settings record as it is now; undefined until loaded.
  settings(): UpdateSettings | undefined;
  appVersion(): string | null;
  loadBanners(): Promise<NewsBanner[]>;
  cachedBanners(maxAgeMs: number): NewsBanner[] | undefined;
  // `detail` is the native reason, shown beneath the page's words.
  notify(kind: NotificationKind, key: string, values?: TextValues, detail?: string): void;
  log(message: string, error?: unknown): void;
  // Resolves once no game runs and no install job is in progress.
  whenIdle(): Promise<void>;
  // Closes the window although an update downloads (the native side asked first).
  closeAnyway(): Promise<void>;
}

export interface CheckOptions {
  silent?: boolean;
  source?: "manual" | "startup";
}

const BUSY: UpdateStatus[] = ["checking", "downloading", "installing"];

export function isUpdateBusy(status: UpdateStatus): boolean {
  return BUSY.includes(status);
}

export class Updates {
  readonly state = new Store<UpdateState>({
    status: "idle",
    version: null,
    percent: null,
    popup: null,
    installable: true,
    downloadPage: null,
    failure: null,
    refused: false,
    closeAsked: false,
  });
  private startupTimer: number | undefined;
  private startupRan = false;
  private lastCheckOnStart: boolean | undefined;

  constructor(
    private readonly hooks: UpdatesHooks,
    private readonly storage: KeyValueStorage,
    private readonly session: KeyValueStorage,
    private readonly clock: Clock,
  ) {}

  // Follows the settings: a start-up check 2 s after they are loaded, unless the user turns
  // the check off before then (turning it on again re-arms it).
  settingsChanged(): void {
    const settings = this.hooks.settings();
    if (!settings || this.startupRan) return;
    const enabled = settings.check_updates_on_start !== false;
    if (this.startupTimer !== undefined && enabled === this.lastCheckOnStart) return;
    this.lastCheckOnStart = enabled;
    if (this.startupTimer !== undefined) this.clock.clearTimeout(this.startupTimer);
    this.startupTimer = undefined;
    if (!enabled) return;
    this.startupTimer = this.clock.setTimeout(() => {
      this.startupTimer = undefined;
      this.startupRan = true;
      void this.check({ silent: true, source: "startup" });
    }, STARTUP_CHECK_DELAY_MS);
  }

  // A stored request to show the popup once (for whoever designs its artwork).
  startForcedPopup(): void {
    if (this.storage.get(FORCE_POPUP_KEY) !== "1") return;
    this.storage.remove(FORCE_POPUP_KEY);
    this.clock.setTimeout(() => void this.preview(), FORCED_POPUP_DELAY_MS);
  }

  dispose(): void {
    if (this.startupTimer !== undefined) this.clock.clearTimeout(this.startupTimer);
    this.startupTimer = undefined;
  }

  closePopup(): void {
    this.state.update({ popup: null });
  }

  // The user closed the window during a download or an install: the page asks what to do. A
  // download that ended meanwhile leaves nothing to ask about, and one that goes on in the tray
  // (the window only hides) neither.
  closeRequested(): void {
    const hides = this.hooks.settings()?.minimize_to_tray_on_close === true;
    if (isUpdateBusy(this.state.get().status) && !hides) this.state.update({ closeAsked: true });
    else void this.closeAnyway();
  }

  keepOpen(): void {
    this.state.update({ closeAsked: false });
  }

  async closeAnyway(): Promise<void> {
    this.state.update({ closeAsked: false });
    try {
      await this.hooks.closeAnyway();
    } catch (error) {
      this.hooks.log("Failed to close the window:", error);
    }
  }

  async check(options: CheckOptions = {}): Promise<void> {
    const { silent = false, source = "manual" } = options;
    this.state.update({ status: "checking", version: null });
    let record: UpdateRecord | null;
    try {
      record = await this.offered();
    } catch (error) {
      this.hooks.log("Update check failed:", error);
      this.state.update({ status: "error" });
      if (!silent) this.hooks.notify("info", "settings.updates.checkFailed");
      return;
    }
    if (!record) {
      this.upToDate();
      if (!silent) this.hooks.notify("info", "settings.updates.noneFound");
      return;
    }
    const { version } = record;
    this.available(record);
    const settings = this.hooks.settings() ?? {};
    const notify = settings.notify_new_update !== false;
    // A package refused before is not fetched again unasked: the user may still install it.
    if (settings.auto_install_updates === true && !record.refused) {
      await this.downloadAndInstall(record, { waitForIdle: true });
      return;
    }
    if (source === "startup" && notify) {
      if (version === this.storage.get(LAST_SHOWN_KEY)) return;
      if (!(await this.showPopupFor(version))) {
        this.hooks.notify("info", "settings.updates.released", { version });
        this.storage.set(LAST_SHOWN_KEY, version);
      }
    } else if (!silent && notify) {
      if (!(await this.showPopupFor(version))) this.hooks.notify("info", "settings.updates.available", { version });
    }
  }

  async preview(): Promise<void> {
    try {
      let banners = this.hooks.cachedBanners(BANNER_CACHE_MAX_AGE_MS) ?? [];
      if (!banners.some(isPopupBanner)) {
        try {
          banners = await this.hooks.loadBanners();
        } catch (error) {
          this.hooks.log("Failed to fetch banners for popup preview:", error);
        }
      }
      const popup = banners.find(isPopupBanner) ?? PREVIEW_POPUP;
      this.state.update({ popup, version: this.state.get().version ?? "preview" });
    } catch (error) {
      this.hooks.log("Failed to preview update popup:", error);
      this.hooks.notify("error", "settings.updates.checkFailed");
    }
  }

  // Without a record, the release is looked up again; a check that offers nothing now means
  // the launcher is up to date (also after a preview, whose version is only "preview").
  async downloadAndInstall(given?: UpdateRecord, options: { waitForIdle?: boolean } = {}): Promise<void> {
    let record = given ?? null;
    try {
      if (!record) {
        if (!this.state.get().version) return;
        this.state.update({ status: "checking" });
        record = await this.offered();
        if (!record) {
          this.upToDate();
          return;
        }
        this.available(record);
      }
      if (!record.installable) {
        this.state.update({ status: "available", percent: null });
        if (isWebAddress(record.downloadPage)) await this.hooks.openUrl(record.downloadPage);
        return;
      }
      this.state.update({ status: "downloading", percent: 0, failure: null, refused: false });
      let total = 0;
      let received = 0;
      await record.download((event) => {
        if (event.event === "Started") {
          total = event.data.contentLength ?? 0;
          received = 0;
        } else if (event.event === "Progress") {
          received += event.data.chunkLength;
          // Held below 100 until the install itself starts.
          if (total > 0) this.state.update({ percent: Math.min(99, Math.round((received / total) * 100)) });
        }
      });
      if (options.waitForIdle) await this.hooks.whenIdle();
      this.state.update({ status: "installing", percent: 100 });
      await record.install();
    } catch (error) {
      // The check found the release: what failed is its install, and the notice says why.
      this.hooks.log("Update install failed:", error);
      const failure = installFailure(error);
      this.state.update({ status: "available", percent: null, failure, refused: failure.key === "settings.updates.failed.notGenuine" });
      this.hooks.notify("error", failure.key, undefined, failure.detail);
      return;
    }
    this.hooks.notify("success", "settings.updates.installedRestart");
    try {
      await this.hooks.relaunch();
    } catch (error) {
      // Installed all the same: the notice asks for a restart by hand.
      this.hooks.log("Update install failed:", error);
      this.state.update({ status: "idle", percent: null });
    }
  }

  // The updater's offer, unless it is no newer than this program (when its version is known).
  private async offered(): Promise<UpdateRecord | null> {
    const record = await this.hooks.check();
    const running = this.hooks.appVersion();
    if (record && running && !isNewerVersion(record.version, running)) return null;
    return record;
  }

  private available(record: UpdateRecord): void {
    const refused = record.refused ? installFailure(record.refused) : null;
    this.state.update({
      status: "available",
      version: record.version,
      installable: record.installable,
      downloadPage: record.downloadPage,
      failure: refused,
      refused: refused !== null,
    });
    this.session.set(BADGE_SESSION_KEY, "outdated");
  }

  private upToDate(): void {
    this.state.update({ status: "up-to-date", popup: null, version: null, installable: true, downloadPage: null, failure: null, refused: false });
    this.session.set(BADGE_SESSION_KEY, "latest");
  }

  private async showPopupFor(version: string): Promise<boolean> {
    try {
      const cached = this.hooks.cachedBanners(BANNER_CACHE_MAX_AGE_MS);
      const banners = cached?.some(isPopupBanner) ? cached : await this.hooks.loadBanners();
      const popup = banners.find(isPopupBanner);
      if (!popup) return false;
      this.state.update({ popup });
      this.storage.set(LAST_SHOWN_KEY, version);
      return true;
    } catch (error) {
      this.hooks.log("Failed to load update popup banner:", error);
      return false;
    }
  }
}
