// Loading the catalogue for the chosen loader, remembering the choice, and following the
// selected instance.
import type { CatalogueEntry, CatalogueRetryingPayload, Loader } from "../../bridge/records";
import { reasonOf } from "../failure";
import { entryForInstance, isLoader, LOADER_KEY, versionKey } from "./catalogue";
import { readStoredCatalogue, storedCatalogueKey } from "./stored-catalogue";
import type { PlayContext } from "./context";

export function initialLoader(get: (key: string) => string | null): Loader {
  const stored = get(LOADER_KEY);
  return isLoader(stored) ? stored : "vanilla";
}

const LOAD_FAILED_KEYS: Partial<Record<Loader, string>> = {
  forge: "app.errors.forgeVersionsLoadFailed",
  neoforge: "app.errors.neoforgeVersionsLoadFailed",
};

// A room's game: the play screen switches to its loader and selects its version.
export interface RoomGameSettings {
  loader: Loader;
  gameVersion: string;
}

export class Catalogue {
  private loadRun = 0;
  // A room's request that waits for its loader's list.
  private roomRequest: RoomGameSettings | null = null;
  // The instance the bar last followed: its id, version and loader.
  private followed: string | null = null;

  constructor(private readonly ctx: PlayContext) {}

  async load(): Promise<void> {
    const { deps, state } = this.ctx;
    const run = ++this.loadRun;
    const loader = state.get().loader;
    state.update({ loading: true, retrying: false, loadFailed: false });
    const settings = this.ctx.settings.state.get().settings;
    const storedKey = storedCatalogueKey(loader, settings?.show_snapshots ?? false, settings?.show_alpha_versions ?? false);
    // The list the last start read is shown at once; the services' answer replaces it.
    const stored = readStoredCatalogue(deps.storage, storedKey);
    if (stored && state.get().entries.length === 0) {
      const wanted = this.roomRequest?.loader === loader ? this.roomRequest.gameVersion : deps.storage.get(versionKey(loader));
      state.update({ entries: stored.entries, selectedId: (stored.entries.find((e) => e.id === wanted) ?? stored.entries[0])?.id ?? null });
    }
    try {
      const installedIds = await deps.call("list_installed_versions");
      const unfinishedIds = await this.readUnfinished();
      let entries: CatalogueEntry[];
      if (loader === "forge") entries = await deps.call("fetch_forge_versions");
      else if (loader === "neoforge") entries = await deps.call("fetch_neoforge_versions");
      else {
        entries = await deps.call("fetch_versions_for_loader", {
          loader,
          showSnapshots: settings?.show_snapshots ?? false,
          showAlpha: settings?.show_alpha_versions ?? false,
        });
      }
      const loaderSet = await this.readLoaderSet(loader);
      if (run !== this.loadRun) return;
      const request = this.roomRequest?.loader === loader ? this.roomRequest : null;
      const wanted = request?.gameVersion ?? deps.storage.get(versionKey(loader));
      const found = entries.find((e) => e.id === wanted);
      if (request && found) this.roomRequest = null;
      const selected = found ?? entries[0];
      state.update({ installedIds, unfinishedIds, entries, loaderSet, selectedId: selected?.id ?? null });
      const text = JSON.stringify(entries);
      if (text !== stored?.text) deps.storage.set(storedKey, text);
    } catch (error) {
      if (run !== this.loadRun) return;
      deps.log("Не удалось загрузить список версий:", error);
      this.ctx.notify("error", LOAD_FAILED_KEYS[loader] ?? "app.errors.versionsLoadFailed", undefined, { detail: reasonOf(error) });
      // Without an answer the stored list stays: its versions are as installable as before.
      if (!stored) state.update({ entries: [], selectedId: null, loaderSet: [], loadFailed: true });
    }
    if (run === this.loadRun) state.update({ loading: false, retrying: false });
    this.followInstance();
    await this.refreshLoaderProfile();
  }

  // The picker is shown (again): a list that did not load is asked for anew, as the service may
  // answer by now.
  shown(): void {
    const s = this.ctx.state.get();
    if (s.loadFailed && !s.loading) void this.load();
  }

  // The list being loaded got no answer and is asked for again: the picker says so until the
  // load ends. Another loader's list (a load given up for this one) is not this load's.
  retrying(payload: CatalogueRetryingPayload | null): void {
    const s = this.ctx.state.get();
    if (s.loading && !s.retrying && payload?.catalogue === s.loader) this.ctx.state.update({ retrying: true });
  }

  setLoader(loader: Loader): void {
    if (loader === this.ctx.state.get().loader) return;
    this.ctx.deps.storage.set(LOADER_KEY, loader);
    this.ctx.state.update({ loader, entries: [], selectedId: null, fabricProfile: null, quiltProfile: null });
    void this.load();
  }

  applyRoomGameSettings(request: RoomGameSettings): void {
    this.roomRequest = request;
    const s = this.ctx.state.get();
    if (request.loader !== s.loader) return this.setLoader(request.loader);
    if (s.entries.some((e) => e.id === request.gameVersion)) {
      this.roomRequest = null;
      this.select(request.gameVersion);
    }
  }

  select(id: string): void {
    const { state, deps, instances } = this.ctx;
    state.update({ selectedId: id });
    if (!instances.state.get().selected) deps.storage.set(versionKey(state.get().loader), id);
    void this.refreshLoaderProfile();
  }

  // Any change of the selection, wherever it was made: another instance (or its version) is
  // followed, with the installed versions read again, since the instances screen installs
  // versions without this list.
  instanceChanged(): void {
    const instance = this.ctx.instances.state.get().selected;
    const key = instance ? JSON.stringify([instance.id, instance.game_version, instance.loader, instance.loader_version]) : null;
    if (key === this.followed) return;
    this.followed = key;
    if (instance && !this.followInstance() && !this.ctx.state.get().loading) void this.refreshInstalled();
  }

  // With an instance selected, the loader and the entry follow it; true when that reloads the
  // catalogue for the instance's loader.
  followInstance(): boolean {
    const instance = this.ctx.instances.state.get().selected;
    const s = this.ctx.state.get();
    if (!instance || s.entries.length === 0) return false;
    if (isLoader(instance.loader) && instance.loader !== s.loader) {
      this.ctx.deps.storage.set(LOADER_KEY, instance.loader);
      this.ctx.state.update({ loader: instance.loader, entries: [], selectedId: null });
      void this.load();
      return true;
    }
    const entry = entryForInstance(s.entries, instance);
    if (entry && entry.id !== s.selectedId) {
      this.ctx.state.update({ selectedId: entry.id });
      void this.refreshLoaderProfile();
    }
    return false;
  }

  private async refreshInstalled(): Promise<void> {
    const { deps, state } = this.ctx;
    const run = this.loadRun;
    const loader = state.get().loader;
    try {
      const installedIds = await deps.call("list_installed_versions");
      const unfinishedIds = await this.readUnfinished();
      const loaderSet = await this.readLoaderSet(loader);
      if (run === this.loadRun && state.get().loader === loader) state.update({ installedIds, unfinishedIds, loaderSet });
    } catch {
      // The list read at the last load stays.
    }
  }

  // Only what the main button says depends on it: without an answer it says install.
  private readUnfinished(): Promise<string[]> {
    return this.ctx.deps.call("list_unfinished_versions").catch(() => []);
  }

  private readLoaderSet(loader: Loader): Promise<string[]> {
    const { deps } = this.ctx;
    if (loader === "fabric") return deps.call("list_installed_fabric_game_versions").catch(() => []);
    if (loader === "quilt") return deps.call("list_installed_quilt_game_versions").catch(() => []);
    return Promise.resolve([]);
  }

  async refreshLoaderProfile(): Promise<void> {
    const { state, deps } = this.ctx;
    const s = state.get();
    const entry = s.entries.find((e) => e.id === s.selectedId);
    if (!entry || (s.loader !== "fabric" && s.loader !== "quilt") || entry.forge_build || entry.neoforge_build) {
      state.update({ fabricProfile: null, quiltProfile: null });
      return;
    }
    const command = s.loader === "fabric" ? "get_installed_fabric_profile_id" : "get_installed_quilt_profile_id";
    try {
      const id = await deps.call(command, { gameVersion: entry.id, loaderVersion: null });
      const now = state.get();
      if (now.selectedId !== entry.id || now.loader !== s.loader) return;
      const loaderSet = id && !now.loaderSet.includes(entry.id) ? [...now.loaderSet, entry.id] : now.loaderSet;
      state.update({
        fabricProfile: s.loader === "fabric" ? (id ?? null) : null,
        quiltProfile: s.loader === "quilt" ? (id ?? null) : null,
        loaderSet,
      });
    } catch {
      state.update({ fabricProfile: null, quiltProfile: null });
    }
  }
}
