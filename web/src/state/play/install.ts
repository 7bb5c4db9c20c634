// Installing the selected catalogue entry as a background job that can be paused, resumed and
// cancelled. Each run carries a number: a pause or cancel belongs to the run it was made for, so
// a run that ends late never clears the state of a newer one, and an old cancel never silences
// the next install's failure.
import { errorText } from "../../bridge/core";
import type { CatalogueEntry } from "../../bridge/records";
import { installVersionId, isForgeEntry, isNeoForgeEntry, jobLabel } from "./catalogue";
import { selectedEntry, type PlayContext } from "./context";


export class Installer {
  private run = 0;
  private activeRun = 0;
  // Pause or cancel asked of a run, by run number.
  private readonly requests = new Map<number, "pause" | "cancel">();
  private jobId: string | null = null;

  constructor(private readonly ctx: PlayContext) {}

  // The job of the install that runs or waits paused, if any.
  job(): string | null {
    return this.jobId;
  }

  async install(resume = false): Promise<void> {
    const { state, deps, jobs } = this.ctx;
    const entry = selectedEntry(state.get());
    if (!entry || state.get().installing) return;
    const run = ++this.run;
    this.activeRun = run;
    let versionId: string;
    try {
      versionId = installVersionId(entry);
    } catch (error) {
      this.ctx.notify("error", "app.errors.installError", { msg: errorText(error) });
      return;
    }
    const jobId = `version:${versionId}`;
    this.jobId = jobId;
    const lastPercent = state.get().progress?.percent ?? null;
    state.update({ paused: false, installing: true });
    this.ctx.console.prepareInstall();
    this.ctx.showConsole();
    if (!resume) {
      state.update({ progress: null });
      this.ctx.notify("info", "app.toast.downloadStarted");
    }
    jobs.start(jobId, jobLabel(entry), "version", resume ? lastPercent : null);
    await deps.call("reset_download_cancel").catch((e) => deps.log("Не удалось сбросить состояние загрузки:", e));
    try {
      await this.installEntry(entry, versionId);
    } catch (error) {
      if (this.requestFor(run) === null) {
        deps.log("Ошибка установки версии:", error);
        this.ctx.notify("error", "app.errors.installError", { msg: errorText(error) });
      }
      // What it left on disk is an install to finish, which the main button offers then.
      const unfinishedIds = await deps.call("list_unfinished_versions").catch(() => null);
      if (unfinishedIds) state.update({ unfinishedIds });
    }
    const request = this.requestFor(run);
    this.requests.delete(run);
    if (this.activeRun !== run) return;
    if (request === "pause") {
      state.update({ paused: true, installing: false });
      jobs.setStatus(jobId, "paused");
      return;
    }
    state.update({ installing: false, paused: false });
    jobs.finish(jobId);
    this.jobId = null;
    this.activeRun = 0;
    if (request === "cancel") {
      state.update({ progress: null });
      await deps.call("reset_download_cancel").catch((e) => deps.log("Не удалось сбросить состояние загрузки:", e));
    }
  }

  pause(): void {
    const { state, deps } = this.ctx;
    if (!state.get().installing) return;
    const run = this.activeRun;
    this.requests.set(run, "pause");
    deps.call("cancel_download").catch((error) => {
      deps.log("Не удалось поставить загрузку на паузу:", error);
      if (this.requests.get(run) === "pause") this.requests.delete(run);
    });
  }

  resume(): void {
    const s = this.ctx.state.get();
    if (s.installing) return;
    void this.install(true);
  }

  cancel(): void {
    const { state, deps, jobs } = this.ctx;
    const wasPaused = state.get().paused && !state.get().installing;
    const jobId = this.jobId ?? `version:${state.get().selectedId ?? ""}`;
    // A paused install has no run left to end: its cancel is done here and now.
    if (wasPaused) this.activeRun = 0;
    else this.requests.set(this.activeRun, "cancel");
    state.update({ paused: false, installing: false, progress: null });
    jobs.finish(jobId);
    this.jobId = null;
    deps.call("cancel_download").catch((error) => deps.log("Не удалось отменить загрузку:", error));
  }

  private requestFor(run: number): "pause" | "cancel" | null {
    return this.requests.get(run) ?? null;
  }

  private async installEntry(entry: CatalogueEntry, versionId: string): Promise<void> {
    const { state, deps } = this.ctx;
    const loader = state.get().loader;
    const finished = () => this.ctx.notify("success", "app.toast.downloadFinished", undefined, { sound: true });
    const installedAs = (id: string) =>
      state.update({
        installedIds: state.get().installedIds.includes(id) ? state.get().installedIds : [...state.get().installedIds, id],
        unfinishedIds: state.get().unfinishedIds.filter((u) => u !== id),
      });
    if ((loader === "fabric" || loader === "quilt") && !isForgeEntry(entry) && !isNeoForgeEntry(entry)) {
      let profileId: string;
      if (loader === "fabric") {
        const loaders = await deps.call("fetch_fabric_loaders", { gameVersion: entry.id });
        const first = loaders[0]?.version;
        if (!first) throw this.text("app.install.noFabricLoader");
        profileId = await deps.call("install_fabric", { gameVersion: entry.id, loaderVersion: first });
      } else {
        profileId = await deps.call("install_quilt", { gameVersion: entry.id, loaderVersion: null });
      }
      installedAs(profileId);
      const s = state.get();
      state.update({
        fabricProfile: loader === "fabric" ? profileId : s.fabricProfile,
        quiltProfile: loader === "quilt" ? profileId : s.quiltProfile,
        loaderSet: s.loaderSet.includes(entry.id) ? s.loaderSet : [...s.loaderSet, entry.id],
      });
      finished();
      return;
    }
    let id = versionId;
    if (loader === "vanilla" && !isForgeEntry(entry) && !isNeoForgeEntry(entry)) {
      if (entry.version_type === "custom" || !entry.url) await deps.call("install_local_version", { versionId: entry.id });
      else await deps.call("install_version", { versionId: entry.id, versionUrl: entry.url });
    } else if (loader === "forge" && isForgeEntry(entry)) {
      await deps.call("install_forge", { versionId: entry.id, installerUrl: entry.installer_url! });
    } else if (loader === "neoforge" && isNeoForgeEntry(entry)) {
      await deps.call("install_neoforge", { versionId });
    } else if (loader === "neoforge") {
      const builds = await deps.call("fetch_neoforge_builds_for_game", { gameVersion: entry.id });
      const first = builds[0]?.version;
      if (!first) throw this.text("app.install.noNeoForgeLoader");
      id = `${entry.id}-neoforge-${first}`;
      await deps.call("install_neoforge", { versionId: id });
    } else {
      throw this.text("app.install.unknownVersionType");
    }
    finished();
    installedAs(id);
  }

  private text(key: string): string {
    return this.ctx.settings.translate(key);
  }
}
