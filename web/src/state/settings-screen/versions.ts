// The versions tab: catalogue and installed sets, install, reinstall with another loader build,
// file check and repair, deletion and custom version import.
import { errorText } from "../../bridge/core";
import type { ConsoleLinePayload, DownloadProgress, Loader, LoaderVersionOption, Settings, VersionInstallDetails, VersionIntegrityCheckResult } from "../../bridge/records";
import type { TextValues } from "../../i18n";
import { isInstallPhaseLine } from "../console/filter";
import type { Deps, Unlisten } from "../deps";
import type { NotificationKind, NotificationOptions } from "../notifications";
import { newJobId } from "../job-waits";
import { Store } from "../store";
import { FORGE_MIRROR } from "./build-config";
import { catalogueRows, EMPTY_INSTALLED, forgeInstallerUrl, forgeRows, gameVersionOf, type InstalledSets, type VersionRow } from "./version-rows";

export const REPAIR_PROMPT_KEY = "skip_version_repair_prompt";
export const LOG_LIMIT = 200;

export interface LogLine {
  line: string;
  source: "stdout" | "stderr";
}

export interface ReinstallDialog {
  row: VersionRow;
  gameVersion: string;
  chosen: string;
  builds: LoaderVersionOption[];
  loadingBuilds: boolean;
}

export type DeleteScope = "game" | "loader" | "all";

export interface DeleteConfirm {
  row: VersionRow;
  scope: DeleteScope;
  target: string;
}

export interface DeleteChoice {
  row: VersionRow;
  details: VersionInstallDetails;
}

export interface RepairDialog {
  row: VersionRow;
  result: VersionIntegrityCheckResult;
}

export interface VersionsState {
  loader: Loader;
  versionFilter: string | null;
  rows: VersionRow[] | null;
  loading: boolean;
  installed: InstalledSets;
  installingId: string | null;
  checkingId: string | null;
  deletingId: string | null;
  // The id of that removal's native job while it runs, whose wait the row or its dialog shows.
  deletingJob: string | null;
  progress: Record<string, DownloadProgress>;
  log: LogLine[];
  skipRepairPrompt: boolean;
  reinstall: ReinstallDialog | null;
  deleteConfirm: DeleteConfirm | null;
  deleteChoice: DeleteChoice | null;
  repair: RepairDialog | null;
}

export interface VersionsHooks {
  settings(): Settings;
  notify(kind: NotificationKind, key: string, values?: TextValues, options?: NotificationOptions): void;
  text(key: string, values?: TextValues): string;
  // The catalogue's yes/no question (the custom jar) and the file dialog.
  ask(question: string): Promise<boolean>;
  openFile(filterName: string, extensions: string[]): Promise<string | null>;
}

const SOUND = { sound: true } as const;

export class VersionsTab {
  readonly state: Store<VersionsState>;
  private loadGeneration = 0;
  private consoleOff: Unlisten | null = null;
  private progressOff: Unlisten | null = null;
  private disposed = false;

  constructor(
    private readonly deps: Deps,
    private readonly hooks: VersionsHooks,
  ) {
    let skip = false;
    try {
      skip = deps.storage.get(REPAIR_PROMPT_KEY) === "1";
    } catch {
      skip = false;
    }
    this.state = new Store<VersionsState>({
      loader: "vanilla",
      versionFilter: null,
      rows: null,
      loading: false,
      installed: EMPTY_INSTALLED,
      installingId: null,
      checkingId: null,
      deletingId: null,
      deletingJob: null,
      progress: {},
      log: [],
      skipRepairPrompt: skip,
      reinstall: null,
      deleteConfirm: null,
      deleteChoice: null,
      repair: null,
    });
  }

  async start(): Promise<void> {
    try {
      const off = await this.deps.events.listen<DownloadProgress>("download-progress", (p) => {
        if (p && typeof p.version_id === "string") this.state.update({ progress: { ...this.state.get().progress, [p.version_id]: p } });
      });
      if (this.disposed) off();
      else this.progressOff = off;
    } catch (error) {
      this.deps.log("Не удалось подписаться на прогресс загрузки:", error);
    }
  }

  dispose(): void {
    this.disposed = true;
    this.progressOff?.();
    this.consoleOff?.();
  }

  setLoader(loader: Loader): void {
    if (loader === this.state.get().loader) return;
    this.state.update({ loader, versionFilter: null });
  }

  setVersionFilter(id: string | null): void {
    this.state.update({ versionFilter: id });
  }

  setSkipRepairPrompt(on: boolean): void {
    this.state.update({ skipRepairPrompt: on });
    this.deps.storage.set(REPAIR_PROMPT_KEY, on ? "1" : "0");
  }

  // Catalogue and installed sets together; false when either the catalogue or the installed ids failed.
  async load(failureKey = "settings.versions.loadFailed"): Promise<void> {
    const generation = ++this.loadGeneration;
    const loader = this.state.get().loader;
    this.state.update({ loading: true });
    try {
      const [rows, installed] = await Promise.all([this.catalogue(loader), this.installedSets()]);
      if (generation !== this.loadGeneration) return;
      this.state.update({ rows, installed });
    } catch (error) {
      if (generation !== this.loadGeneration) return;
      this.deps.log("Не удалось загрузить список версий:", error);
      this.hooks.notify("error", failureKey);
    } finally {
      if (generation === this.loadGeneration) this.state.update({ loading: false });
    }
  }

  async reloadInstalled(): Promise<void> {
    try {
      this.state.update({ installed: await this.installedSets() });
    } catch (error) {
      this.deps.log("Не удалось обновить установленные версии:", error);
    }
  }

  private async catalogue(loader: Loader): Promise<VersionRow[]> {
    if (loader === "forge") return forgeRows(await this.deps.call("fetch_forge_versions"), "forge");
    if (loader === "neoforge") return forgeRows(await this.deps.call("fetch_neoforge_versions"), "neoforge");
    const s = this.hooks.settings();
    const list = await this.deps.call("fetch_versions_for_loader", { loader, showSnapshots: s.show_snapshots === true, showAlpha: s.show_alpha_versions === true });
    return catalogueRows(list, loader);
  }

  private async installedSets(): Promise<InstalledSets> {
    const ids = await this.deps.call("list_installed_versions");
    const [fabric, quilt] = await Promise.all([
      this.deps.call("list_installed_fabric_game_versions").catch(() => [] as string[]),
      this.deps.call("list_installed_quilt_game_versions").catch(() => [] as string[]),
    ]);
    return { ids, fabric, quilt };
  }

  // Install.

  async install(row: VersionRow, build?: string, silent = false, repair = false): Promise<boolean> {
    const b = build?.trim() || undefined;
    this.state.update({ installingId: row.id, log: [] });
    await this.followConsole();
    let ok = false;
    try {
      await this.runInstall(row, b, repair);
      ok = true;
      if (!silent) this.hooks.notify("success", "settings.versions.installSuccess", { version: row.id }, SOUND);
      await this.reloadInstalled();
    } catch (error) {
      this.deps.log(`Не удалось установить ${row.id}:`, errorText(error));
      this.hooks.notify("error", "settings.versions.installFailed", { version: row.id });
    } finally {
      this.state.update({ installingId: null });
      this.consoleOff?.();
      this.consoleOff = null;
    }
    return ok;
  }

  // A repair of a vanilla version also verifies its present libraries, so damaged ones are fetched again.
  private async runInstall(row: VersionRow, b: string | undefined, repair: boolean): Promise<void> {
    const g = gameVersionOf(row);
    const call = this.deps.call;
    switch (row.loader) {
      case "forge": {
        let versionId = row.id;
        let installer = row.installer_url;
        if (b) {
          const listed = (await call("fetch_forge_versions")).find((e) => e.mc_version === g && e.forge_build === b);
          versionId = listed ? listed.id : `${g}-forge-${b}`;
          installer = listed ? listed.installer_url : forgeInstallerUrl(FORGE_MIRROR, g, b);
        }
        if (!installer) throw new Error(`no installer for ${versionId}`);
        await call("install_forge", { versionId, installerUrl: installer });
        return;
      }
      case "neoforge":
        await call("install_neoforge", { versionId: b ? `${g}-neoforge-${b}` : row.id });
        return;
      case "fabric": {
        const loaderVersion = b ?? (await call("fetch_fabric_loaders", { gameVersion: row.id }))[0]?.version;
        if (!loaderVersion) throw new Error(`no Fabric loader for ${row.id}`);
        await call("install_fabric", { gameVersion: row.id, loaderVersion });
        return;
      }
      case "quilt":
        await call("install_quilt", { gameVersion: row.id, loaderVersion: b ?? null });
        return;
      default:
        const verify = repair ? { repair: true } : {};
        if (row.version_type === "custom" || !row.url) await call("install_local_version", { versionId: row.id, ...verify });
        else await call("install_version", { versionId: row.id, versionUrl: row.url, ...verify });
    }
  }

  private async followConsole(): Promise<void> {
    if (this.consoleOff) return;
    try {
      this.consoleOff = await this.deps.events.listen<ConsoleLinePayload | string>("game-console-line", (p) => this.logLine(p));
    } catch (error) {
      this.deps.log("Не удалось подписаться на лог установки:", error);
    }
  }

  private logLine(payload: ConsoleLinePayload | string): void {
    const entry: LogLine | null =
      typeof payload === "string"
        ? { line: payload, source: "stdout" }
        : payload && typeof payload.line === "string"
          ? { line: payload.line, source: payload.source === "stderr" ? "stderr" : "stdout" }
          : null;
    if (!entry || !entry.line.trim() || !isInstallPhaseLine(entry.line)) return;
    this.state.update({ log: [...this.state.get().log, entry].slice(-LOG_LIMIT) });
  }

  // Reinstall.

  async reinstall(row: VersionRow): Promise<void> {
    if (row.loader === "vanilla") {
      await this.install(row);
      return;
    }
    const gameVersion = gameVersionOf(row);
    let chosen = "";
    try {
      const details = await this.deps.call("get_version_install_details", { loader: row.loader, itemId: row.id });
      chosen = details.loaderVersions[0] ?? "";
    } catch (error) {
      this.deps.log("Не удалось прочитать установку:", error);
    }
    this.state.update({ reinstall: { row, gameVersion, chosen, builds: [], loadingBuilds: true } });
    const builds = await this.builds(row.loader, gameVersion).catch(() => [] as LoaderVersionOption[]);
    const dialog = this.state.get().reinstall;
    if (!dialog || dialog.row.id !== row.id) return;
    this.state.update({ reinstall: { ...dialog, builds, loadingBuilds: false, chosen: dialog.chosen || builds[0]?.version || "" } });
  }

  private builds(loader: Loader, gameVersion: string): Promise<LoaderVersionOption[]> {
    if (loader === "fabric") return this.deps.call("fetch_fabric_loaders", { gameVersion });
    if (loader === "quilt") return this.deps.call("fetch_quilt_loaders", { gameVersion });
    if (loader === "forge") return this.deps.call("fetch_forge_builds_for_game", { gameVersion });
    return this.deps.call("fetch_neoforge_builds_for_game", { gameVersion });
  }

  chooseBuild(version: string): void {
    const dialog = this.state.get().reinstall;
    if (dialog) this.state.update({ reinstall: { ...dialog, chosen: version } });
  }

  closeDialogs(): void {
    this.state.update({ reinstall: null, deleteConfirm: null, deleteChoice: null, repair: null });
  }

  async confirmReinstall(): Promise<void> {
    const dialog = this.state.get().reinstall;
    if (!dialog) return;
    const build = dialog.chosen.trim();
    if (!build) {
      this.hooks.notify("error", "settings.versions.manage.loaderRequired");
      return;
    }
    this.state.update({ reinstall: null });
    const { row } = dialog;
    try {
      const details = await this.deps.call("get_version_install_details", { loader: row.loader, itemId: row.id });
      if (details.hasLoader && details.loaderVersions.length > 0 && !details.loaderVersions.includes(build))
        await this.deps.call("delete_minecraft_installation", { loader: row.loader, itemId: row.id, scope: "loader" });
    } catch (error) {
      this.deps.log("Переустановка остановлена:", errorText(error));
      return;
    }
    await this.install(row, build);
  }

  // Check and repair.

  async check(row: VersionRow): Promise<void> {
    this.state.update({ checkingId: row.id });
    try {
      const result = await this.deps.call("check_version_files_integrity", { versionId: row.id, versionUrl: row.url ?? null });
      if (result.is_ok) this.hooks.notify("success", "settings.versions.verify.ok", { version: row.id }, SOUND);
      else if (this.state.get().skipRepairPrompt) {
        this.state.update({ checkingId: null });
        await this.repair(row);
      } else this.state.update({ repair: { row, result } });
    } catch (error) {
      this.deps.log("Проверка файлов не удалась:", errorText(error));
      this.hooks.notify("error", "settings.versions.verify.failed", { version: row.id });
    } finally {
      this.state.update({ checkingId: null });
    }
  }

  async confirmRepair(): Promise<void> {
    const dialog = this.state.get().repair;
    if (!dialog) return;
    this.state.update({ repair: null });
    await this.repair(dialog.row);
  }

  // The overwritten notice only follows an install that succeeded; a failed one has already
  // reported itself, and saying the files were overwritten would hide that they are still broken.
  private async repair(row: VersionRow): Promise<void> {
    if (await this.install(row, undefined, true, true)) this.hooks.notify("warning", "settings.versions.verify.rewritten", { version: row.id }, SOUND);
  }

  // Delete.

  async askDelete(row: VersionRow): Promise<void> {
    let details: VersionInstallDetails;
    try {
      details = await this.deps.call("get_version_install_details", { loader: row.loader, itemId: row.id });
    } catch (error) {
      this.hooks.notify("error", "settings.versions.delete.failed", { msg: errorText(error) });
      return;
    }
    if (!details.hasGameFiles && !details.hasLoader) {
      this.hooks.notify("warning", "settings.versions.delete.simplePrompt", { version: row.id });
      return;
    }
    if (row.loader === "vanilla" || !details.hasGameFiles || !details.hasLoader) {
      const scope: DeleteScope = details.hasGameFiles && details.hasLoader ? "all" : details.hasGameFiles ? "game" : "loader";
      this.state.update({ deleteConfirm: { row, scope, target: row.id } });
      return;
    }
    this.state.update({ deleteChoice: { row, details } });
  }

  loaderSuffix(details: VersionInstallDetails): string {
    return details.loaderVersions.length > 0 ? ` (${details.loaderVersions.join(", ")})` : "";
  }

  chooseDelete(scope: DeleteScope): Promise<void> {
    const choice = this.state.get().deleteChoice;
    if (!choice) return Promise.resolve();
    const { row, details } = choice;
    const target =
      scope === "game"
        ? this.hooks.text("settings.versions.delete.gameOnly", { gameVersion: details.gameVersion })
        : scope === "loader"
          ? this.hooks.text("settings.versions.delete.loaderOnly", { loaderSuffix: this.loaderSuffix(details) })
          : row.id;
    this.state.update({ deleteChoice: null });
    return this.remove(row, scope, target);
  }

  async confirmDelete(): Promise<void> {
    const dialog = this.state.get().deleteConfirm;
    if (!dialog) return;
    await this.remove(dialog.row, dialog.scope, dialog.target);
    this.state.update({ deleteConfirm: null });
  }

  private async remove(row: VersionRow, scope: DeleteScope, target: string): Promise<void> {
    const jobId = newJobId("version-removal");
    this.state.update({ deletingId: row.id, deletingJob: jobId });
    try {
      await this.deps.call("delete_minecraft_installation", { loader: row.loader, itemId: row.id, scope, jobId });
      this.hooks.notify("success", "settings.versions.delete.success", { target }, SOUND);
      await this.reloadInstalled();
      await this.load();
    } catch (error) {
      this.hooks.notify("error", "settings.versions.delete.failed", { msg: errorText(error) });
    } finally {
      this.state.update({ deletingId: null, deletingJob: null });
    }
  }

  // Custom version import.

  async importCustom(): Promise<void> {
    const jsonPath = await this.hooks.openFile("Minecraft version JSON", ["json"]);
    if (!jsonPath) return;
    let jarPath: string | null = null;
    try {
      if (await this.hooks.ask(this.hooks.text("settings.versions.custom.importJarPrompt")))
        jarPath = (await this.hooks.openFile("Minecraft client JAR", ["jar"])) || null;
      const id = await this.deps.call("import_custom_version", { jsonPath, jarPath });
      this.hooks.notify("success", "settings.versions.custom.importSuccess", { version: id }, SOUND);
      await this.load();
    } catch (error) {
      this.hooks.notify("error", "settings.versions.custom.importFailed", { msg: errorText(error) });
    }
  }
}
