// The instance detail: the content items of the current tab, their metadata and update offers,
// switching, deleting, adding (dialog or dropped files), updates and the resource-pack order.
import { reasonOf } from "../failure";
import type { ContentCategory, ContentUpdateChoice, ProfileContentUpdate, ProfileItemEntry, ProfileItemMetadata } from "../../bridge/records";
import { newJobId } from "../job-waits";
import { Store } from "../store";
import { EXTENSIONS, hasTabExtension, movedOrder } from "./content";
import type { InstancesScreen } from "./screen";

export interface DetailState {
  items: ProfileItemEntry[];
  loading: boolean;
  search: string;
  metadata: Record<string, ProfileItemMetadata>;
  updateSet: string[];
  checkingAuto: boolean;
  checkingUser: boolean;
  offers: ProfileContentUpdate[];
  chosen: string[];
  updatesOpen: boolean;
  applying: boolean;
  updatingOne: string | null;
  // The ids of the native jobs of those updates while they run, whose waits the screen shows.
  applyingJob: string | null;
  updatingJob: string | null;
  reorder: boolean;
  addMenu: boolean;
  dropHighlight: boolean;
}

const INITIAL: DetailState = {
  items: [],
  loading: false,
  search: "",
  metadata: {},
  updateSet: [],
  checkingAuto: false,
  checkingUser: false,
  offers: [],
  chosen: [],
  updatesOpen: false,
  applying: false,
  updatingOne: null,
  applyingJob: null,
  updatingJob: null,
  reorder: false,
  addMenu: false,
  dropHighlight: false,
};

const toChoice = (o: ProfileContentUpdate): ContentUpdateChoice => ({
  filename: o.filename,
  enabled: o.enabled,
  latestUrl: o.latestUrl,
  latestFilename: o.latestFilename,
  latestSha1: o.latestSha1 ?? null,
});

export class InstanceDetail {
  readonly state = new Store<DetailState>(INITIAL);
  // Answers of older requests are dropped: each request takes a number, and only the newest counts.
  private itemsRequest = 0;
  private metadataRequest = 0;
  private updatesRequest = 0;
  private metadataNames = "";
  private context = "";

  constructor(private readonly screen: InstancesScreen) {}

  private get deps() {
    return this.screen.deps;
  }

  private notify(kind: "success" | "error" | "warning" | "info", key: string, values?: Record<string, unknown>, detail?: string) {
    this.screen.launcher.notify(kind, key, values as never, detail === undefined ? undefined : { detail });
  }

  // Mods a dialog changed for the shown instance show here at once.
  watchDialogs(): () => void {
    const changes = this.screen.launcher.instanceDialogs.dialogChangedMods;
    return changes.subscribe(() => {
      const change = changes.get();
      if (change && this.target()?.id === change.profileId) void this.loadItems();
    });
  }

  // After a change of the instance's files: the settings dialog's conflicts, and the counts and
  // size of the list entry (only the native list knows them) for additions and deletions.
  private filesChanged(target: { id: string; tab: ContentCategory }, countsChanged: boolean): void {
    if (target.tab === "mods") this.screen.launcher.instanceDialogs.modsChanged(target.id);
    if (countsChanged) void this.screen.refreshCounts(target.id);
  }

  private target(): { id: string; tab: ContentCategory } | null {
    const s = this.screen.state.get();
    if (s.view !== "manage" || !s.selectedId || !this.screen.entry(s.selectedId)) return null;
    return { id: s.selectedId, tab: s.tab };
  }

  // Called whenever the selection, the tab or the view changes.
  follow(): void {
    const target = this.target();
    const context = target ? `${target.id}\n${target.tab}` : "";
    if (context === this.context) return;
    const previous = this.context.split("\n");
    this.context = context;
    this.metadataNames = "";
    this.metadataRequest++;
    this.state.update({ reorder: false, dropHighlight: false, metadata: {}, search: this.state.get().search });
    if (!target) {
      this.state.update({ items: [] });
      return;
    }
    void this.loadItems();
    if (target.id !== previous[0] || (target.tab === "mods" && previous[1] !== "mods")) void this.autoCheck(target.id);
  }

  async loadItems(): Promise<void> {
    const target = this.target();
    const request = ++this.itemsRequest;
    if (!target) return this.state.update({ items: [], loading: false });
    this.state.update({ loading: true });
    try {
      const items = await this.deps.call("list_profile_items", { id: target.id, category: target.tab });
      if (request !== this.itemsRequest) return;
      this.state.update({ items, loading: false });
      void this.loadMetadata();
    } catch {
      if (request !== this.itemsRequest) return;
      this.state.update({ loading: false });
      this.notify("error", "modpacks.toast.loadFilesFailed");
    }
  }

  // Metadata is asked again only when the set of names changed.
  async loadMetadata(): Promise<void> {
    const target = this.target();
    const items = this.state.get().items;
    if (!target || items.length === 0) return;
    const names = items.map((i) => i.name).sort().join("\n");
    if (names === this.metadataNames) return;
    this.metadataNames = names;
    const request = ++this.metadataRequest;
    let list: ProfileItemMetadata[] = [];
    try {
      list = await this.deps.call("resolve_profile_item_metadata", { profileId: target.id, category: target.tab });
    } catch {
      list = [];
    }
    if (request !== this.metadataRequest) return;
    const metadata: Record<string, ProfileItemMetadata> = {};
    for (const m of Array.isArray(list) ? list : []) if (m && typeof m.filename === "string") metadata[m.filename] = m;
    this.state.update({ metadata });
  }

  private async autoCheck(id: string): Promise<void> {
    const request = ++this.updatesRequest;
    this.state.update({ checkingAuto: true });
    let offers: ProfileContentUpdate[] = [];
    try {
      offers = await this.deps.call("check_profile_content_updates", { profileId: id, category: "mods" });
    } catch {
      offers = [];
    }
    if (request !== this.updatesRequest) return;
    this.state.update({ updateSet: (Array.isArray(offers) ? offers : []).map((o) => o.filename), checkingAuto: false });
  }

  setSearch(search: string): void {
    this.state.update({ search, reorder: search.trim() === "" ? this.state.get().reorder : false });
  }

  toggleAddMenu(): void {
    this.state.update({ addMenu: !this.state.get().addMenu });
  }

  setReorder(reorder: boolean): void {
    this.state.update({ reorder });
  }

  async toggle(item: ProfileItemEntry): Promise<void> {
    const target = this.target();
    if (!target) return;
    try {
      await this.deps.call("set_profile_item_enabled", { id: target.id, category: target.tab, filename: item.name, enabled: !item.enabled });
    } catch {
      this.notify("error", "modpacks.manage.toggleFailed");
      return;
    }
    if (target.tab === "mods") this.state.update({ items: this.state.get().items.map((i) => (i.name === item.name ? { ...i, enabled: !item.enabled } : i)) });
    else await this.loadItems();
    this.filesChanged(target, false);
  }

  async remove(item: ProfileItemEntry): Promise<void> {
    const target = this.target();
    if (!target) return;
    try {
      await this.deps.call("delete_item", { id: target.id, category: target.tab, filename: item.name });
    } catch {
      this.notify("error", "modpacks.toast.deleteFileFailed");
      return;
    }
    this.state.update({ items: this.state.get().items.filter((i) => i.name !== item.name) });
    this.filesChanged(target, true);
  }

  async add(files: string[]): Promise<void> {
    const target = this.target();
    if (!target || files.length === 0) return;
    try {
      await this.deps.call("add_profile_files", { id: target.id, category: target.tab, files });
    } catch {
      this.notify("error", "modpacks.toast.addFilesFailed");
      return;
    }
    await this.loadItems();
    this.notify("success", "modpacks.toast.filesAdded");
    this.filesChanged(target, true);
  }

  async chooseFiles(): Promise<void> {
    const tab = this.screen.state.get().tab;
    this.state.update({ addMenu: false });
    const chosen = await this.screen.pick({ multiple: true, filters: [{ name: "Files", extensions: EXTENSIONS[tab] }] }).catch(() => null);
    const files = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
    if (files.length > 0) await this.add(files);
  }

  // Files dropped on the item area: only the tab's extensions are added.
  dropped(paths: string[]): void {
    const tab = this.screen.state.get().tab;
    const files = paths.filter((p) => hasTabExtension(tab, p));
    if (files.length === 0) this.notify("warning", "modpacks.toast.noMatchingFiles");
    else void this.add(files);
  }

  setDropHighlight(dropHighlight: boolean): void {
    if (this.state.get().dropHighlight !== dropHighlight) this.state.update({ dropHighlight });
  }

  async reorderPacks(from: number, to: number): Promise<void> {
    const target = this.target();
    if (!target || from === to) return;
    const items = this.state.get().items;
    const enabled = items.filter((i) => i.enabled);
    const names = movedOrder(enabled.map((i) => i.name), from, to);
    const byName = new Map(enabled.map((i) => [i.name, i]));
    this.state.update({ items: [...names.map((n) => byName.get(n)!), ...items.filter((i) => !i.enabled)] });
    try {
      await this.deps.call("reorder_profile_resource_packs", { id: target.id, orderedNames: names });
    } catch {
      await this.loadItems();
      this.notify("error", "modpacks.manage.reorderFailed");
    }
  }

  // Updates.
  async check(): Promise<void> {
    const target = this.target();
    if (!target || this.state.get().checkingUser) return;
    this.state.update({ checkingUser: true });
    try {
      const offers = await this.deps.call("check_profile_content_updates", { profileId: target.id, category: target.tab });
      this.state.update({ offers });
      if (target.tab === "mods") this.state.update({ updateSet: offers.map((o) => o.filename) });
      if (offers.length === 0) this.notify("info", "modpacks.contentUpdates.noneFound");
      else {
        this.state.update({ chosen: offers.map((o) => o.filename), updatesOpen: true });
        this.notify("info", "modpacks.contentUpdates.found", { count: offers.length });
      }
    } catch (error) {
      this.notify("error", "modpacks.contentUpdates.checkFailed", undefined, reasonOf(error));
    } finally {
      this.state.update({ checkingUser: false });
    }
  }

  toggleChosen(filename: string): void {
    const s = this.state.get();
    if (s.applying) return;
    this.state.update({ chosen: s.chosen.includes(filename) ? s.chosen.filter((f) => f !== filename) : [...s.chosen, filename] });
  }

  closeUpdates(): void {
    if (!this.state.get().applying) this.state.update({ updatesOpen: false });
  }

  async apply(all: boolean): Promise<void> {
    const target = this.target();
    const s = this.state.get();
    if (!target || s.applying) return;
    const offers = all ? s.offers : s.offers.filter((o) => s.chosen.includes(o.filename));
    if (offers.length === 0) return this.notify("warning", "modpacks.contentUpdates.selectAtLeastOne");
    const jobId = newJobId("content");
    this.state.update({ applying: true, applyingJob: jobId });
    try {
      const count = await this.deps.call("apply_profile_content_updates", { profileId: target.id, category: target.tab, updates: offers.map(toChoice), jobId });
      this.notify("success", "modpacks.contentUpdates.applied", { count });
      this.state.update({ updatesOpen: false, offers: [], chosen: [] });
      await this.loadItems();
    } catch (error) {
      this.notify("error", "modpacks.contentUpdates.applyFailed", undefined, reasonOf(error));
    } finally {
      this.state.update({ applying: false, applyingJob: null });
    }
  }

  async updateOne(item: ProfileItemEntry): Promise<void> {
    const target = this.target();
    if (!target || this.state.get().updatingOne) return;
    const jobId = newJobId("content");
    this.state.update({ updatingOne: item.name, updatingJob: jobId });
    const leave = () => this.state.update({ updateSet: this.state.get().updateSet.filter((n) => n !== item.name) });
    try {
      const offers = await this.deps.call("check_profile_content_updates", { profileId: target.id, category: target.tab });
      const offer = offers.find((o) => o.filename === item.name);
      if (!offer) {
        leave();
        this.notify("info", "modpacks.contentUpdates.noneFoundForItem");
        return;
      }
      const count = await this.deps.call("apply_profile_content_updates", { profileId: target.id, category: target.tab, updates: [toChoice(offer)], jobId });
      this.notify("success", "modpacks.contentUpdates.applied", { count });
      await this.loadItems();
      leave();
    } catch (error) {
      this.notify("error", "modpacks.contentUpdates.applyFailed", undefined, reasonOf(error));
    } finally {
      this.state.update({ updatingOne: null, updatingJob: null });
    }
  }
}
