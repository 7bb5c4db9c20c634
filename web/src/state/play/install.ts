// Installing the selected catalogue entry as a background job that can be paused, resumed and
// cancelled. Each run carries a number: a pause or cancel belongs to the run it was made for, so
// a run that ends late never clears the state of a newer one, and an old cancel never silences
// the next install's failure. Each run's commands carry a native job id of their own, which its
// pause and cancel end alone.
import { errorText } from "../../bridge/core";
import type { CatalogueEntry } from "../../bridge/records";
import { cancelJob, newJobId } from "../job-waits";
import { installVersionId, isForgeEntry, isNeoForgeEntry, jobLabel } from "./catalogue";
import { selectedEntry, type PlayContext } from "./context";


// What ends a run stopped between its calls; the pause or cancel that stopped it keeps it silent.
const STOPPED_BETWEEN_CALLS = new Error("stopped between its calls");

export class Installer {
  private run = 0;
  private activeRun = 0;
  // Pause or cancel asked of a run, by run number.
  private readonly requests = new Map<number, "pause" | "cancel">();
  private jobId: string | null = null;
  // The native job of the run under way, if any.
  private runJob: string | null = null;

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
    const runJob = newJobId("install");
    this.runJob = runJob;
    let done = false;
    try {
      await this.installEntry(entry, versionId, runJob, () => this.requestFor(run) !== null);
      done = true;
    } catch (error) {
      if (this.requestFor(run) === null) {
        deps.log("Ошибка установки версии:", error);
        this.ctx.notify("error", "app.errors.installError", { msg: errorText(error) });
      }
      // What it left on disk is an install to finish, which the main button offers then.
      const unfinishedIds = await deps.call("list_unfinished_versions").catch(() => null);
      if (unfinishedIds) state.update({ unfinishedIds });
    }
    // A pause that came too late to stop anything leaves a finished install, not a paused one.
    const asked = this.requestFor(run);
    const request = done && asked === "pause" ? null : asked;
    this.requests.delete(run);
    if (this.runJob === runJob) this.runJob = null;
    if (this.activeRun !== run) return;
    if (request === "pause") {
      state.update({ paused: true, installing: false, pausing: false });
      jobs.setStatus(jobId, "paused");
      return;
    }
    state.update({ installing: false, paused: false, pausing: false });
    jobs.finish(jobId);
    this.jobId = null;
    this.activeRun = 0;
    if (request === "cancel") state.update({ progress: null });
  }

  // The press shows at once that the install is pausing, until the run reports it stopped.
  pause(): void {
    const { state, deps } = this.ctx;
    const runJob = this.runJob;
    if (!state.get().installing || state.get().pausing || !runJob) return;
    const run = this.activeRun;
    this.requests.set(run, "pause");
    state.update({ pausing: true });
    deps.call("cancel_download", { jobId: runJob }).catch((error) => {
      deps.log("Не удалось поставить загрузку на паузу:", error);
      if (this.requests.get(run) !== "pause") return;
      this.requests.delete(run);
      if (this.activeRun === run) state.update({ pausing: false });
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
    state.update({ paused: false, installing: false, pausing: false, progress: null });
    jobs.finish(jobId);
    this.jobId = null;
    if (this.runJob) cancelJob(deps, this.runJob, "Не удалось отменить загрузку:");
  }

  private requestFor(run: number): "pause" | "cancel" | null {
    return this.requests.get(run) ?? null;
  }

  // `stopped` tells whether a pause or cancel came for this run: a loader's install is two calls
  // (its loader list, then the install), and one asked between them must not start the second.
  private async installEntry(entry: CatalogueEntry, versionId: string, jobId: string, stopped: () => boolean): Promise<void> {
    const { state, deps } = this.ctx;
    const next = () => {
      if (stopped()) throw STOPPED_BETWEEN_CALLS;
    };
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
        const loaders = await deps.call("fetch_fabric_loaders", { gameVersion: entry.id, jobId });
        const first = loaders[0]?.version;
        if (!first) throw this.text("app.install.noFabricLoader");
        next();
        profileId = await deps.call("install_fabric", { gameVersion: entry.id, loaderVersion: first, jobId });
      } else {
        profileId = await deps.call("install_quilt", { gameVersion: entry.id, loaderVersion: null, jobId });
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
      if (entry.version_type === "custom" || !entry.url) await deps.call("install_local_version", { versionId: entry.id, jobId });
      else await deps.call("install_version", { versionId: entry.id, versionUrl: entry.url, jobId });
    } else if (loader === "forge" && isForgeEntry(entry)) {
      await deps.call("install_forge", { versionId: entry.id, installerUrl: entry.installer_url!, jobId });
    } else if (loader === "neoforge" && isNeoForgeEntry(entry)) {
      await deps.call("install_neoforge", { versionId, jobId });
    } else if (loader === "neoforge") {
      const builds = await deps.call("fetch_neoforge_builds_for_game", { gameVersion: entry.id, jobId });
      const first = builds[0]?.version;
      if (!first) throw this.text("app.install.noNeoForgeLoader");
      next();
      id = `${entry.id}-neoforge-${first}`;
      await deps.call("install_neoforge", { versionId: id, jobId });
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
