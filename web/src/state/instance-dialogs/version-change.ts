// Moving an instance to another game or loader version: pick the versions, install what is
// missing, switch the instance, then bring its content along (updates where they exist, the
// mods that have no build for the new version switched off) and say what happened.
import type { LoaderVersionOption, VersionSummary } from "../../bridge/records";
import { reasonOf } from "../failure";
import { fetchLoaderVersions, followLoaderChoice, installForInstance, loaderVersionsCommand } from "../instance-install";
import { Store } from "../store";
import type { DialogHost } from "./host";

export const FOLLOW_UP_CATEGORIES = ["mods", "resourcepacks", "shaderpacks"] as const;
const NAMES_SHOWN = 8;

export interface VersionChangeState {
  open: boolean;
  profileId: string | null;
  gameVersion: string;
  loaderVersion: string;
  allVersions: boolean;
  versions: VersionSummary[];
  loadingVersions: boolean;
  loaderVersions: LoaderVersionOption[];
  loadingLoaders: boolean;
  // The loader list being loaded got no answer and its service is tried again.
  retryingLoaders: boolean;
  running: boolean;
}

export function releasesUnlessAll(list: VersionSummary[], all: boolean): VersionSummary[] {
  return all ? list : list.filter((v) => v.version_type === "release");
}

// The outcome notification: key and values.
export function outcomeOf(updated: number, incompatible: string[], more: (count: number) => string) {
  const mods = incompatible.slice(0, NAMES_SHOWN).join(", ");
  const rest = incompatible.length > NAMES_SHOWN ? more(incompatible.length - NAMES_SHOWN) : "";
  if (updated > 0 && incompatible.length > 0)
    return { kind: "warning" as const, key: "modpacks.changeVersion.successWithUpdatesAndIncompatible", values: { count: updated, mods, more: rest } };
  if (updated > 0) return { kind: "success" as const, key: "modpacks.changeVersion.successWithContentUpdates", values: { count: updated } };
  if (incompatible.length > 0) return { kind: "warning" as const, key: "modpacks.changeVersion.successWithIncompatible", values: { mods, more: rest } };
  return { kind: "success" as const, key: "modpacks.changeVersion.success", values: {} };
}

export class VersionChange {
  readonly state = new Store<VersionChangeState>({
    open: false,
    profileId: null,
    gameVersion: "",
    loaderVersion: "",
    allVersions: false,
    versions: [],
    loadingVersions: false,
    loaderVersions: [],
    loadingLoaders: false,
    retryingLoaders: false,
    running: false,
  });
  private loaderRun = 0;

  constructor(
    private readonly host: DialogHost,
    private readonly onChanged: () => void,
  ) {}

  open(profileId: string): void {
    const entry = this.host.instance(profileId);
    if (!entry) return;
    this.state.set({
      open: true,
      profileId,
      gameVersion: entry.game_version,
      loaderVersion: entry.loader_version ?? "",
      allVersions: false,
      versions: [],
      loadingVersions: false,
      loaderVersions: [],
      loadingLoaders: false,
      retryingLoaders: false,
      running: false,
    });
    void this.loadVersions();
    void this.loadLoaderVersions();
  }

  close(): boolean {
    if (this.state.get().running) return false;
    this.loaderRun++;
    this.state.update({ open: false });
    return true;
  }

  setAllVersions(allVersions: boolean): void {
    if (this.state.get().running) return;
    this.state.update({ allVersions, versions: [] });
    void this.loadVersions();
  }

  setGameVersion(gameVersion: string): void {
    if (this.state.get().running || gameVersion === this.state.get().gameVersion) return;
    this.state.update({ gameVersion });
    void this.loadLoaderVersions();
  }

  setLoaderVersion(loaderVersion: string): void {
    if (!this.state.get().running) this.state.update({ loaderVersion });
  }

  async loadVersions(): Promise<void> {
    const s = this.state.get();
    if (!s.open || s.loadingVersions) return;
    this.state.update({ loadingVersions: true });
    try {
      const list = await this.host.deps.call("fetch_all_versions");
      this.state.update({ versions: releasesUnlessAll(Array.isArray(list) ? list : [], this.state.get().allVersions) });
    } catch (error) {
      this.host.deps.log("Не удалось загрузить версии Minecraft:", error);
    } finally {
      this.state.update({ loadingVersions: false });
    }
  }

  async loadLoaderVersions(): Promise<void> {
    const s = this.state.get();
    const loader = s.profileId ? this.host.instance(s.profileId)?.loader : undefined;
    if (!s.open || !loader || !loaderVersionsCommand(loader)) return;
    const run = ++this.loaderRun;
    const gameVersion = s.gameVersion;
    this.state.update({ loadingLoaders: true, retryingLoaders: false });
    try {
      const versions = await fetchLoaderVersions(this.host.deps, loader, gameVersion, () => run === this.loaderRun && this.state.update({ retryingLoaders: true }));
      if (run !== this.loaderRun) return;
      this.state.update({ loaderVersions: versions, loaderVersion: followLoaderChoice(this.state.get().loaderVersion, versions), loadingLoaders: false, retryingLoaders: false });
    } catch (error) {
      if (run !== this.loaderRun) return;
      this.state.update({ loaderVersions: [], loaderVersion: "", loadingLoaders: false, retryingLoaders: false });
      this.host.notify("error", "modpacks.toast.loadLoaderVersionsFailed", undefined, { detail: reasonOf(error) });
    }
  }

  async confirm(): Promise<void> {
    const s = this.state.get();
    const entry = s.profileId ? this.host.instance(s.profileId) : undefined;
    if (!entry || s.running || !s.gameVersion) return;
    const vanilla = entry.loader === "vanilla";
    const loaderVersion = vanilla ? null : s.loaderVersion.trim() || null;
    if (!vanilla && !loaderVersion) {
      this.host.notify("warning", "modpacks.changeVersion.selectLoaderVersion");
      return;
    }
    if (s.gameVersion === entry.game_version && loaderVersion === (entry.loader_version ?? null)) {
      this.host.notify("warning", "modpacks.changeVersion.sameVersion");
      return;
    }
    this.state.update({ running: true });
    const id = entry.id;
    const gameVersion = s.gameVersion;
    try {
      const versionUrl = await this.manifestUrl(gameVersion);
      await installForInstance(this.host, { profileId: id, gameVersion, loader: entry.loader, loaderVersion, versionUrl });
      const summary = await this.host.deps.call("change_profile_version", { id, gameVersion, loaderVersion });
      const { updated, incompatible } = await this.followUp(id);
      this.host.replaceInstance(summary);
      this.host.modsChanged?.(id);
      this.state.update({ running: false, open: false });
      this.onChanged();
      const outcome = outcomeOf(updated, incompatible, (count) => this.host.text("modpacks.changeVersion.incompatibleMore", { count }));
      this.host.notify(outcome.kind, outcome.key, outcome.values);
    } catch (error) {
      this.host.notify("error", "modpacks.changeVersion.failed", undefined, { detail: reasonOf(error) });
    } finally {
      if (this.state.get().running) this.state.update({ running: false });
    }
  }

  private async manifestUrl(gameVersion: string): Promise<string> {
    let url = this.state.get().versions.find((v) => v.id === gameVersion)?.url;
    if (!url) {
      try {
        url = (await this.host.deps.call("fetch_all_versions")).find((v) => v.id === gameVersion)?.url;
      } catch (error) {
        this.host.deps.log("Не удалось загрузить версии Minecraft:", error);
      }
    }
    if (!url) throw this.host.text("modpacks.toast.manifestUrlFailed", { version: gameVersion });
    return url;
  }

  // Failures here are logged and never fail the version change itself.
  private async followUp(profileId: string): Promise<{ updated: number; incompatible: string[] }> {
    const call = this.host.deps.call;
    let updated = 0;
    for (const category of FOLLOW_UP_CATEGORIES) {
      try {
        const offers = await call("check_profile_content_updates", { profileId, category });
        if (!Array.isArray(offers) || offers.length === 0) continue;
        const updates = offers.map((o) => ({ filename: o.filename, enabled: o.enabled, latestUrl: o.latestUrl, latestFilename: o.latestFilename, latestSha1: o.latestSha1 ?? null }));
        const n = await call("apply_profile_content_updates", { profileId, category, updates });
        updated += typeof n === "number" && Number.isFinite(n) ? n : 0;
      } catch (error) {
        this.host.deps.log(`Не удалось обновить контент (${category}):`, error);
      }
    }
    const incompatible: string[] = [];
    try {
      const items = await call("check_profile_incompatible_content", { profileId, category: "mods" });
      for (const item of Array.isArray(items) ? items : []) {
        const name = (item.title || item.filename || "").trim();
        if (name) incompatible.push(name);
        if (!item.enabled) continue;
        await call("set_profile_item_enabled", { id: profileId, category: "mods", filename: item.filename, enabled: false }).catch((error) =>
          this.host.deps.log(`Не удалось отключить ${item.filename}:`, error),
        );
      }
    } catch (error) {
      this.host.deps.log("Не удалось проверить совместимость модов:", error);
    }
    return { updated, incompatible };
  }
}
