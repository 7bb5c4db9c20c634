// Installs from the content browser: quick install picks the version, an install runs the native
// command for its type and provider as a background job, and a modpack import can be cancelled.
import { cancelJob } from "../job-waits";
import { missingFilesNotice } from "../mrpack-outcome";
import type { ContentBrowser } from "./browser";
import { dependenciesOutcome, failureOutcome, savedOutcome, type DownloadTarget, type Outcome } from "./install-outcome";
import type { MrpackImported } from "../../bridge/records";
import type { ContentProject, ImportProgress, VersionRow } from "./records";
import { versionRows } from "./versions";

export class Installs {
  private importJob: string | null = null;
  private stopReason: "cancel" | null = null;
  // Each install's own token: only the install that set the installing key clears it.
  private installingToken: object | null = null;

  constructor(private readonly browser: ContentBrowser) {}

  private get state() {
    return this.browser.state;
  }

  private claim(key: string): object {
    const token = {};
    this.installingToken = token;
    this.browser.change({ installingKey: key });
    return token;
  }

  private release(token: object): void {
    if (this.installingToken !== token) return;
    this.installingToken = null;
    this.browser.change({ installingKey: null });
  }

  private report(outcome: Outcome): void {
    this.browser.host.notify(outcome.kind, this.browser.t(outcome.key, outcome.values), outcome.detail);
  }

  // The card's install button, or the page's for the open project: the first version that fits.
  async quickInstall(card: ContentProject): Promise<void> {
    if (this.state.get().installingKey !== null) return;
    const token = this.claim(card.key);
    try {
      const s = this.state.get();
      let row: VersionRow | undefined;
      if (s.detail.open && s.detail.key === card.key && s.versions) {
        row = this.browser.rows(s)[0];
      } else {
        try {
          const filters = this.browser.versionFilters(s);
          row = versionRows(await this.browser.fetchVersions(card.key, filters, new AbortController().signal), filters)[0];
        } catch (error) {
          this.browser.deps.log("Не удалось выбрать версию:", error);
          this.report({ kind: "error", key: "mods.noAvailableVersions" });
          return;
        }
      }
      if (!row) {
        this.report({ kind: "warning", key: "mods.noAvailableVersions" });
        return;
      }
      await this.install(card, row, true);
    } finally {
      this.release(token);
    }
  }

  // One version into the selected instance (or the game root); a modpack becomes a new instance.
  async install(project: Pick<ContentProject, "key" | "title">, row: VersionRow, claimed = false): Promise<void> {
    const s = this.state.get();
    const { provider, type, detail } = s;
    const { deps, host } = this.browser;
    if (provider === "curseforge" ? !project.key || !row.filename : !row.file_url || !row.filename) return;
    const modId = Number(project.key);
    if (provider === "curseforge" && !(modId > 0)) return;
    // A Modrinth mod's dependencies are chosen for a game version: without one nothing is sent.
    if (provider === "modrinth" && type === "mod" && s.gameVersion.trim() === "") {
      this.report({ kind: "warning", key: "mods.chooseGameVersion" });
      return;
    }
    const profileId = s.instance?.id ?? null;
    const open = detail.open && detail.key === project.key ? detail.project : null;
    const jobId = host.jobs.makeId("modpack");
    const token = claimed ? null : this.claim(project.key);
    // A download into an instance waits while another job holds it; its card says so. The card's
    // id names the native job too, so that the card's cancel ends this download alone.
    const waitsFor = type !== "modpack" && profileId ? jobId : null;
    host.jobs.start(jobId, open?.title || row.filename, type === "modpack" ? "modpack" : "mod", null, waitsFor);
    try {
      if (type === "modpack") {
        this.stopReason = null;
        this.importJob = jobId;
        this.browser.change({ importBusy: true, importProgress: { phase: "start" } });
        const iconUrl = open?.icon_url ?? null;
        const created =
          provider === "modrinth"
            ? await deps.call("download_modrinth_modpack_and_import", { url: row.file_url, filename: row.filename, iconUrl, jobId })
            : await deps.call("download_curseforge_modpack_and_import", { modId, fileId: Number(row.id), filename: row.filename, iconUrl, jobId });
        // The instance exists now: a failed selection is no reason to report a failed import.
        await deps.call("set_selected_profile", { id: created.id }).catch((error) => deps.log("Не удалось выбрать новую сборку:", error));
        host.openModpacksTab(created.id);
        const missing = missingFilesNotice(created as MrpackImported, this.browser.t);
        this.report(missing ? { kind: "warning", ...missing } : { kind: "success", key: "mods.modpackImportSuccess", values: { name: created.name || created.id } });
      } else if (provider === "curseforge") {
        await deps.call("download_curseforge_file", { modId, fileId: Number(row.id), category: type, filename: row.filename, profileId, jobId });
        this.browser.markInstalled(profileId, type, project.key, [row.filename]);
        this.report(savedOutcome(type, row.filename, profileId !== null));
      } else if (type === "mod") {
        const targets = await deps.call("download_modrinth_with_dependencies", { category: "mod", versionId: row.id, gameVersion: s.gameVersion, loader: s.loader, profileId, jobId });
        const list: DownloadTarget[] = Array.isArray(targets) ? targets : [];
        this.browser.markInstalled(profileId, type, project.key, list.map((t) => t.filename).filter((n): n is string => typeof n === "string"));
        this.report(dependenciesOutcome(list, row.filename, profileId !== null));
      } else {
        await deps.call("download_modrinth_file", { category: type, url: row.file_url, filename: row.filename, profileId, jobId });
        this.browser.markInstalled(profileId, type, project.key, [row.filename]);
        this.report(savedOutcome(type, row.filename, profileId !== null));
      }
    } catch (error) {
      this.report(failureOutcome(error, provider, this.stopReason));
    } finally {
      // A cancelled import has already forgotten its job; another type's install never owned them.
      if (type === "modpack" && (this.importJob === jobId || this.importJob === null)) {
        this.importJob = null;
        this.stopReason = null;
      }
      host.jobs.finish(jobId);
      if (type === "modpack") this.browser.change({ importBusy: false, importProgress: null });
      if (token) this.release(token);
    }
  }

  // Only while an import runs: its job goes at once and its native download stops (that job
  // alone); the pending command then fails and reports the cancellation.
  cancelImport(): void {
    const job = this.importJob;
    if (!this.state.get().importBusy || !job) return;
    this.stopReason = "cancel";
    this.browser.host.jobs.finish(job);
    this.importJob = null;
    cancelJob(this.browser.deps, job, "Не удалось отменить загрузку:");
  }

  progress(payload: ImportProgress): void {
    if (!payload || typeof payload !== "object" || typeof payload.phase !== "string") return;
    this.browser.change({ importProgress: payload });
    const { current, total, phase } = payload;
    if (this.importJob && (phase === "files" || phase === "mods") && typeof current === "number" && typeof total === "number" && total > 0) {
      this.browser.host.jobs.setPercent(this.importJob, (current / total) * 100);
    }
  }
}
