// The import view: a .mrpack file (chosen, dropped or opened from outside) or an instance of
// another launcher, each followed by opening the new instance.
import { errorText } from "../../bridge/core";
import type { ExternalLauncherType, ImportableInstance, ImportProgress, InstanceProfileSummary, MrpackFilesOutcome, MrpackMissingFile } from "../../bridge/records";
import { externalImportArgs } from "../external-import";
import { reasonOf } from "../failure";
import { missingFilesNotice } from "../mrpack-outcome";
import { cancelJob } from "../job-waits";
import { Store } from "../store";
import { isCancelMessage, mrpackLabel } from "./names";
import type { InstancesScreen } from "./screen";

export const LAUNCHER_KINDS: ExternalLauncherType[] = ["auto", "multi_m_c", "prism_launcher", "a_t_launcher", "g_d_launcher", "curse_forge"];
export type ResultSort = "name" | "date" | "size";

export interface ImportState {
  importing: boolean;
  progress: ImportProgress | null;
  kind: ExternalLauncherType;
  path: string;
  scanning: boolean;
  results: ImportableInstance[];
  message: string | null;
  resultSearch: string;
  sort: ResultSort;
  externalImporting: boolean;
  externalProgress: ImportProgress | null;
  // The files a .mrpack left missing in the instance it made, until they are fetched again.
  missing: MissingFiles | null;
  retrying: boolean;
}

export interface MissingFiles {
  id: string;
  path: string;
  files: MrpackMissingFile[];
}

export function sortedResults(list: ImportableInstance[], search: string, sort: ResultSort, locale: string): ImportableInstance[] {
  const q = search.trim().toLowerCase();
  const shown = list.filter((r) => q === "" || [r.display_name, r.path, r.loader, r.game_version].some((v) => (v ?? "").toLowerCase().includes(q)));
  const by: Record<ResultSort, (a: ImportableInstance, b: ImportableInstance) => number> = {
    name: (a, b) => a.display_name.toLowerCase().localeCompare(b.display_name.toLowerCase(), locale),
    date: (a, b) => (b.last_modified ?? 0) - (a.last_modified ?? 0),
    size: (a, b) => (b.approx_size_bytes ?? 0) - (a.approx_size_bytes ?? 0),
  };
  return [...shown].sort(by[sort]);
}

export class ImportInstance {
  readonly state = new Store<ImportState>({
    importing: false,
    progress: null,
    kind: "auto",
    path: "",
    scanning: false,
    results: [],
    message: null,
    resultSearch: "",
    sort: "name",
    externalImporting: false,
    externalProgress: null,
    missing: null,
    retrying: false,
  });
  private job: string | null = null;
  private stopReason: "cancel" | null = null;

  constructor(private readonly screen: InstancesScreen) {}

  private get launcher() {
    return this.screen.launcher;
  }

  async mount(): Promise<void> {
    const listen = async (event: string, handler: (p: ImportProgress) => void) => {
      try {
        this.screen.addUnlisten(await this.launcher.deps.events.listen<ImportProgress>(event, handler));
      } catch {
        // Progress stays silent without its subscription.
      }
    };
    await Promise.all([listen("mrpack-import-progress", (p) => this.mrpackProgress(p)), listen("external-import-progress", (p) => this.externalProgress(p))]);
  }

  private mrpackProgress(p: ImportProgress): void {
    if (!p || typeof p !== "object") return;
    this.state.update({ progress: p });
    if (this.job && p.phase === "files" && (p.total ?? 0) > 0) this.launcher.jobs.setPercent(this.job, ((p.current ?? 0) / p.total!) * 100);
    if (p.phase === "start") this.launcher.notify("info", "modpacks.import.started");
  }

  private externalProgress(p: ImportProgress): void {
    if (!p || typeof p !== "object") return;
    this.state.update({ externalProgress: p });
    if (p.phase === "start") this.launcher.notify("info", "modpacks.import.started");
  }

  async importMrpack(given?: string): Promise<void> {
    if (this.state.get().importing) return;
    const { deps, jobs } = this.launcher;
    let path = given?.trim();
    if (!path) {
      const chosen = await this.screen.pick({ multiple: false, filters: [{ name: "Modrinth pack", extensions: ["mrpack"] }] }).catch(() => null);
      path = (Array.isArray(chosen) ? chosen[0] : chosen) ?? undefined;
      if (!path) return;
    }
    const job = jobs.makeId("modpack");
    this.stopReason = null;
    jobs.start(job, mrpackLabel(path), "modpack");
    this.job = job;
    this.state.update({ importing: true, progress: null });
    try {
      // The card's id names the native job too, which the import's cancel ends alone.
      const created = await deps.call("import_mrpack_as_new_profile", { mrpackPath: path, jobId: job });
      this.state.update({ progress: null });
      await this.openImported(created);
      if (created.failed_files?.length) this.state.update({ missing: { id: created.id, path, files: created.failed_files } });
      if (!this.notifyMissing(created)) this.launcher.notify("success", "modpacks.import.finishedWithVersion");
    } catch (error) {
      this.state.update({ progress: null });
      const msg = errorText(error);
      if (this.stopReason === "cancel" || isCancelMessage(msg, this.screen.t("modpacks.import.cancelledKeyword"))) this.launcher.notify("info", "mods.modpackImport.cancelled");
      else this.launcher.notify("error", "modpacks.import.failed", { msg });
    } finally {
      this.stopReason = null;
      if (this.job) jobs.finish(this.job);
      this.job = null;
      this.state.update({ importing: false });
    }
  }

  // Whether the outcome left files missing; those are then told.
  private notifyMissing(outcome: MrpackFilesOutcome): boolean {
    const missing = missingFilesNotice(outcome, this.screen.t);
    if (missing) this.launcher.notify("warning", missing.key, missing.values, { detail: missing.detail });
    return missing !== null;
  }

  // The pack imported again into the instance it made: only what is missing or wrong is fetched.
  async retryMissing(): Promise<void> {
    const { missing, retrying } = this.state.get();
    if (!missing || retrying) return;
    const { deps, jobs } = this.launcher;
    const job = jobs.makeId("modpack");
    jobs.start(job, mrpackLabel(missing.path), "modpack");
    this.state.update({ retrying: true });
    try {
      const outcome = await deps.call("import_mrpack", { profileId: missing.id, mrpackPath: missing.path, jobId: job });
      const files = outcome?.failed_files ?? [];
      this.state.update({ missing: files.length > 0 ? { ...missing, files } : null });
      if (!this.notifyMissing({ failed_files: files })) this.launcher.notify("success", "modpacks.import.missingArrived");
      await this.screen.load();
    } catch (error) {
      this.launcher.notify("error", "modpacks.import.retryFailed", undefined, { detail: reasonOf(error) });
    } finally {
      jobs.finish(job);
      this.state.update({ retrying: false });
    }
  }

  cancelMrpack(): void {
    const job = this.job;
    if (!this.state.get().importing || !job) return;
    this.stopReason = "cancel";
    this.launcher.jobs.finish(job);
    this.job = null;
    cancelJob(this.launcher.deps, job, "cancel_download:");
  }

  // Dropped paths: the first .mrpack (any case) is imported, the rest ignored.
  dropped(paths: string[]): void {
    const pack = paths.find((p) => /\.mrpack$/i.test(p));
    if (pack) void this.importMrpack(pack);
  }

  private async openImported(created: InstanceProfileSummary): Promise<void> {
    await this.launcher.deps.call("set_selected_profile", { id: created.id }).catch(() => {});
    await this.screen.load();
    if (!this.screen.entry(created.id)) this.screen.adopt(created);
    this.screen.state.update({ selectedId: created.id, view: "manage" });
    this.screen.requestTab("mods");
  }

  // Another launcher.
  setKind(kind: ExternalLauncherType): void {
    this.state.update({ kind, path: "", results: [], message: null, resultSearch: "", sort: "name" });
    void this.fillDefaultPath();
  }

  setPath(path: string): void {
    this.state.update({ path });
    if (path.trim() === "") void this.fillDefaultPath();
  }

  async fillDefaultPath(): Promise<void> {
    const { kind, path } = this.state.get();
    if (path.trim() !== "" || kind === "auto" || kind === "unknown") return;
    try {
      const found = await this.launcher.deps.call("default_external_launcher_path", { launcherType: kind });
      if (found && this.state.get().kind === kind && this.state.get().path.trim() === "") this.state.update({ path: found });
    } catch (error) {
      this.launcher.deps.log("default_external_launcher_path:", error);
    }
  }

  async browse(): Promise<void> {
    const chosen = await this.screen.pick({ directory: true, multiple: false }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (path) this.state.update({ path });
  }

  private basePath(): string | null {
    return this.state.get().path.trim() || null;
  }

  async scan(): Promise<void> {
    const s = this.state.get();
    if (s.scanning || s.externalImporting) return;
    this.state.update({ scanning: true, message: null });
    try {
      const found = await this.launcher.deps.call("list_importable_instances", { launcherType: s.kind, basePath: this.basePath() });
      const results = found ?? [];
      this.state.update({ results, message: results.length === 0 ? this.screen.t("modpacks.toast.noProfilesFound") : null });
    } catch (error) {
      this.state.update({ results: [], message: errorText(error) });
    } finally {
      this.state.update({ scanning: false });
    }
  }

  async importExternal(row: ImportableInstance): Promise<void> {
    if (this.state.get().externalImporting) return;
    this.state.update({ externalImporting: true, externalProgress: null });
    try {
      const created = await this.launcher.deps.call("import_selected_external_instance", externalImportArgs(row, this.state.get().kind, this.basePath()));
      await this.openImported(created);
      this.launcher.notify("success", "modpacks.toast.profileImported");
    } catch (error) {
      this.launcher.notify("error", "modpacks.toast.importProfileFailed", { msg: errorText(error) });
    } finally {
      this.state.update({ externalImporting: false, externalProgress: null });
    }
  }
}
