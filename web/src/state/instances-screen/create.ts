// The create view: the form, its version and loader lists, the automatic name, and creating an
// instance followed by the installation of its version and loader.
import { errorText } from "../../bridge/core";
import type { LoaderVersionOption, VersionSummary } from "../../bridge/records";
import { Store } from "../store";
import { autoName, NAME_LIMIT, pickLoaderVersion, type ScreenLoader } from "./names";
import { reasonOf } from "../failure";
import { fetchLoaderVersions, installForInstance } from "../instance-install";
import type { InstancesScreen } from "./screen";

export interface CreateForm {
  name: string;
  nameEdited: boolean;
  iconPath: string | null;
  // The picked picture read once as a data URI: the asset scheme serves no file outside the
  // launcher's own folders, so the path itself cannot be shown.
  iconPreview: string | null;
  loader: ScreenLoader;
  gameVersion: string;
  allVersions: boolean;
  versions: VersionSummary[];
  versionsLoading: boolean;
  loaderVersions: LoaderVersionOption[];
  loaderVersion: string;
  loaderVersionsLoading: boolean;
  // The loader list being loaded got no answer and its service is tried again.
  loaderVersionsRetrying: boolean;
  creating: boolean;
}

export class CreateInstance {
  readonly form = new Store<CreateForm>({
    name: autoName("fabric", "1.20.1"),
    nameEdited: false,
    iconPath: null,
    iconPreview: null,
    loader: "fabric",
    gameVersion: "1.20.1",
    allVersions: false,
    versions: [],
    versionsLoading: false,
    loaderVersions: [],
    loaderVersion: "",
    loaderVersionsLoading: false,
    loaderVersionsRetrying: false,
    creating: false,
  });
  private loaderRequest = 0;

  constructor(private readonly screen: InstancesScreen) {}

  private get deps() {
    return this.screen.deps;
  }

  // The create button and the hotkey: a fresh automatic name and the version list.
  open(): void {
    const f = this.form.get();
    this.form.update({ nameEdited: false, name: autoName(f.loader, f.gameVersion) });
    this.screen.setView("create");
    void this.loadVersions();
    void this.loadLoaderVersions();
  }

  async loadVersions(): Promise<void> {
    const f = this.form.get();
    if (f.versions.length > 0 || f.versionsLoading) return;
    this.form.update({ versionsLoading: true });
    try {
      const all = await this.deps.call("fetch_all_versions");
      const versions = this.form.get().allVersions ? all : all.filter((v) => v.version_type === "release");
      this.form.update({ versions, versionsLoading: false });
      if (versions.length > 0) this.setGameVersion(versions[0].id);
    } catch (error) {
      this.deps.log("fetch_all_versions:", error);
      this.form.update({ versionsLoading: false });
    }
  }

  setAllVersions(allVersions: boolean): void {
    this.form.update({ allVersions, versions: [] });
  }

  setName(name: string): void {
    this.form.update({ name: name.slice(0, NAME_LIMIT), nameEdited: true });
  }

  setIcon(iconPath: string | null): void {
    this.form.update({ iconPath, iconPreview: null });
    if (!iconPath) return;
    this.screen.deps.call("read_picked_icon", { path: iconPath }).then(
      (preview) => this.form.get().iconPath === iconPath && this.form.update({ iconPreview: preview }),
      (error) => this.screen.deps.log("Не удалось прочитать выбранную иконку:", error),
    );
  }

  setLoader(loader: ScreenLoader): void {
    this.form.update({ loader });
    this.rename();
    void this.loadLoaderVersions();
  }

  setGameVersion(gameVersion: string): void {
    if (this.form.get().gameVersion === gameVersion) return;
    this.form.update({ gameVersion });
    this.rename();
    void this.loadLoaderVersions();
  }

  setLoaderVersion(loaderVersion: string): void {
    this.form.update({ loaderVersion });
  }

  private rename(): void {
    const f = this.form.get();
    if (!f.nameEdited) this.form.update({ name: autoName(f.loader, f.gameVersion) });
  }

  async loadLoaderVersions(): Promise<void> {
    const request = ++this.loaderRequest;
    const { loader, gameVersion } = this.form.get();
    if (loader === "vanilla") {
      this.form.update({ loaderVersions: [], loaderVersion: "", loaderVersionsLoading: false });
      return;
    }
    this.form.update({ loaderVersionsLoading: true, loaderVersionsRetrying: false });
    try {
      const list = await fetchLoaderVersions(this.deps, loader, gameVersion, () => request === this.loaderRequest && this.form.update({ loaderVersionsRetrying: true }));
      if (request !== this.loaderRequest) return;
      this.form.update({ loaderVersions: list, loaderVersion: pickLoaderVersion(list, this.form.get().loaderVersion), loaderVersionsLoading: false, loaderVersionsRetrying: false });
    } catch (error) {
      if (request !== this.loaderRequest) return;
      this.form.update({ loaderVersions: [], loaderVersion: "", loaderVersionsLoading: false, loaderVersionsRetrying: false });
      this.screen.launcher.notify("error", "modpacks.toast.loadLoaderVersionsFailed", undefined, { detail: reasonOf(error) });
    }
  }

  private async manifestUrl(gameVersion: string): Promise<string> {
    const known = this.form.get().versions.find((v) => v.id === gameVersion)?.url;
    if (known) return known;
    const all = await this.deps.call("fetch_all_versions").catch((error) => {
      this.deps.log("fetch_all_versions:", error);
      return [] as VersionSummary[];
    });
    const url = all.find((v) => v.id === gameVersion)?.url;
    if (!url) throw this.screen.t("modpacks.toast.manifestUrlFailed", { version: gameVersion });
    return url;
  }

  async create(): Promise<void> {
    const f = this.form.get();
    if (f.creating) return;
    const launcher = this.screen.launcher;
    const name = (f.name.trim() || autoName(f.loader, f.gameVersion)).slice(0, NAME_LIMIT);
    const loaderVersion = f.loader === "vanilla" ? null : f.loaderVersion.trim() || null;
    if (f.loader !== "vanilla" && !loaderVersion) {
      launcher.notify("warning", "modpacks.toast.selectLoaderVersion");
      return;
    }
    this.form.update({ creating: true });
    try {
      let created;
      let versionUrl;
      try {
        versionUrl = await this.manifestUrl(f.gameVersion);
        created = await this.deps.call("create_profile", {
          name,
          gameVersion: f.gameVersion,
          loader: f.loader,
          loaderVersion,
          iconSourcePath: f.iconPath,
          initialSettings: null,
        });
      } catch (error) {
        launcher.notify("error", "modpacks.toast.createProfileFailed", { msg: errorText(error) });
        return;
      }
      try {
        await installForInstance(
          { deps: launcher.deps, jobs: launcher.jobs, notify: (kind, key, values) => launcher.notify(kind, key, values), prepareInstallConsole: (id) => launcher.console.prepareInstall(id) },
          { profileId: created.id, gameVersion: f.gameVersion, versionUrl, loader: f.loader, loaderVersion },
        );
      } catch (error) {
        launcher.notify("warning", "modpacks.toast.profileCreatedInstallFailed", { msg: errorText(error) });
      }
      this.screen.adopt(created);
      this.form.update({ name: "", nameEdited: false, iconPath: null, iconPreview: null, loaderVersion: "", loaderVersions: [] });
      this.deps.call("set_selected_profile", { id: created.id }).catch((error) => this.deps.log("set_selected_profile:", error));
      launcher.notify("success", "modpacks.toast.profileCreated");
    } finally {
      this.form.update({ creating: false });
    }
  }
}
