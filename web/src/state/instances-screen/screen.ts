// The instances screen's shared state: the list with its groups and selections, the view, and the
// instance-level actions reachable from the list. Creation and import live beside it.
import { errorText } from "../../bridge/core";
import type { OpenDialogOptions } from "../../bridge/dialog";
import type { ContentCategory, InstanceProfileSummary, LastPlayedPayload, PlaytimePayload } from "../../bridge/records";
import type { Unlisten } from "../deps";
import { PROFILES_CACHE_AGE_MS, PROFILES_CACHE_KEY, toEntry, type InstanceListEntry } from "../instances";
import type { Launcher } from "../launcher";
import type { InstancesView } from "../navigation-history";
import { Store } from "../store";
import { createGroup, deleteGroup, editGroup, GROUPS_KEY, moveToGroup, newGroupId, pruneGroups, readGroups, type GroupDraft, type InstanceGroup } from "./groups";

export type ScreenView = InstancesView;
export type ListLayout = "list" | "grid";
export const SELECTED_KEY = "modpacks_selected_profile_id";
export const LAYOUT_KEY = "modpacks_profiles_layout";
export const IMAGE_FILTER = { name: "Images", extensions: ["png", "jpg", "jpeg", "webp"] };

export type PickFiles = (options: OpenDialogOptions) => Promise<string | string[] | null>;

export interface ScreenState {
  list: InstanceListEntry[];
  selectedId: string | null;
  view: ScreenView;
  search: string;
  loading: boolean;
  known: boolean;
  groups: InstanceGroup[];
  layout: ListLayout;
  multi: string[];
  dragging: string[];
  dropTarget: string | null;
  avatarRefresh: Record<string, number>;
  confirmDeleteId: string | null;
  renaming: { open: boolean; text: string };
  // The instance being copied; one copy at a time.
  duplicating: string | null;
  // The detail's content tab; it survives switching instances.
  tab: ContentCategory;
}

export function searchMatches(entry: InstanceListEntry, search: string): boolean {
  const q = search.trim().toLowerCase();
  return q === "" || entry.name.toLowerCase().includes(q) || entry.game_version.toLowerCase().includes(q);
}

export class InstancesScreen {
  readonly state: Store<ScreenState>;
  private unlisteners: Unlisten[] = [];
  private disposed = false;

  constructor(
    readonly launcher: Launcher,
    readonly pick: PickFiles,
  ) {
    const { deps } = launcher;
    const stored = deps.storage.get(SELECTED_KEY)?.trim();
    const shell = launcher.instances.state.get();
    this.state = new Store<ScreenState>({
      list: shell.list,
      selectedId: stored || shell.selected?.id || null,
      view: "list",
      search: "",
      loading: shell.list.length === 0,
      known: shell.list.length > 0,
      groups: readGroups(deps.storage.get(GROUPS_KEY)),
      layout: deps.storage.get(LAYOUT_KEY) === "grid" ? "grid" : "list",
      multi: [],
      dragging: [],
      dropTarget: null,
      avatarRefresh: {},
      confirmDeleteId: null,
      renaming: { open: false, text: "" },
      duplicating: null,
      tab: "mods",
    });
    let last = this.state.get();
    this.state.subscribe(() => {
      const now = this.state.get();
      if (now.selectedId !== last.selectedId) this.storeSelection(now.selectedId);
      if (now.list !== last.list || now.selectedId !== last.selectedId) this.reportSelection();
      if (now.known && (now.list !== last.list || !last.known)) this.prune();
      last = now;
    });
    // The shell's selection is taken over while the screen has none.
    let shellSelected = shell.selected?.id;
    this.unlisteners.push(
      launcher.instances.state.subscribe(() => {
        const { list, selected } = launcher.instances.state.get();
        // An entry replaced elsewhere (a dialog's version change) shows here too.
        if (list !== this.state.get().list && this.state.get().known) this.state.update({ list });
        const id = selected?.id;
        if (id !== shellSelected && id && !this.state.get().selectedId) this.state.update({ selectedId: id });
        shellSelected = id;
      }),
    );
  }

  get deps() {
    return this.launcher.deps;
  }

  t = (key: string, values?: Record<string, unknown>) => this.launcher.t(key, values as never);

  // Subscriptions and the first load; the shell's list shows at once and refreshes when idle.
  async mount(): Promise<void> {
    const listen = async <T>(event: string, handler: (payload: T) => void) => {
      try {
        const off = await this.deps.events.listen<T>(event, handler);
        if (this.disposed) off();
        else this.unlisteners.push(off);
      } catch {
        // A missing subscription leaves that update silent.
      }
    };
    await Promise.all([
      listen<PlaytimePayload>("playtime-updated", (p) => this.playtime(p)),
      listen<LastPlayedPayload>("last-played-updated", (p) => this.lastPlayed(p)),
    ]);
    if (this.state.get().known) {
      this.prune();
      this.reportSelection();
      this.addUnlisten(this.deps.page.whenIdle(() => !this.disposed && void this.load(true)));
    } else {
      await this.load(false);
    }
  }

  addUnlisten(off: Unlisten): void {
    if (this.disposed) off();
    else this.unlisteners.push(off);
  }

  get isDisposed(): boolean {
    return this.disposed;
  }

  dispose(): void {
    this.disposed = true;
    for (const off of this.unlisteners) off();
    this.unlisteners = [];
  }

  async load(background = false): Promise<void> {
    // An instance shown while the load waits (a restored backup, a dialog's link) is the newer
    // choice: the native selection read meanwhile must not take the screen back.
    const shownBefore = this.state.get().selectedId;
    const cached = this.launcher.cache.get<InstanceListEntry[]>(PROFILES_CACHE_KEY, PROFILES_CACHE_AGE_MS);
    if (cached) this.setList(cached);
    else if (!background) this.state.update({ loading: true });
    try {
      const list = await this.launcher.instances.fetchList();
      if (list) {
        this.launcher.cache.set(PROFILES_CACHE_KEY, list);
        this.setList(list);
      }
      try {
        const selected = await this.deps.call("get_selected_profile");
        if (selected?.id && this.state.get().selectedId === shownBefore) this.state.update({ selectedId: selected.id });
      } catch {
        // The native selection is a hint only.
      }
    } catch {
      if (!cached) this.launcher.notify("error", "modpacks.toast.loadProfilesFailed");
    } finally {
      if (!(background && cached)) this.state.update({ loading: false });
    }
  }

  setList(list: InstanceListEntry[]): void {
    this.state.update({ list, known: true });
    this.launcher.instances.setList(list);
  }

  private edit(list: InstanceListEntry[]): void {
    this.state.update({ list, known: true });
    this.launcher.instances.edit(list);
  }

  entry(id: string | null): InstanceListEntry | undefined {
    return id ? this.state.get().list.find((e) => e.id === id) : undefined;
  }

  selected(): InstanceListEntry | undefined {
    return this.entry(this.state.get().selectedId);
  }

  setView(view: ScreenView): void {
    if (this.state.get().view !== view) this.state.update({ view });
  }

  // A view asked for by the shell; with an id, that instance becomes the selection.
  show(view: ScreenView, profileId: string | null = null): void {
    if (profileId && this.state.get().selectedId !== profileId) this.state.update({ selectedId: profileId });
    this.setView(view);
  }

  // A plain click: select, show the detail, tell the native side.
  open(id: string): void {
    this.state.update({ selectedId: id, view: "manage" });
    this.deps.call("set_selected_profile", { id }).catch(() => {});
  }

  requestTab(tab: ContentCategory): void {
    this.state.update({ tab });
  }

  toggleMulti(id: string): void {
    const multi = this.state.get().multi;
    this.state.update({ multi: multi.includes(id) ? multi.filter((m) => m !== id) : [...multi, id] });
  }

  async toggleSelect(entry: InstanceListEntry): Promise<void> {
    const selecting = this.state.get().selectedId !== entry.id;
    try {
      await this.deps.call("set_selected_profile", { id: selecting ? entry.id : null });
    } catch {
      this.launcher.notify("error", "modpacks.toast.selectProfileFailed");
      return;
    }
    this.state.update({ selectedId: selecting ? entry.id : null });
    if (selecting) this.launcher.notify("success", "modpacks.toast.profileSelected", { name: entry.name });
    else this.launcher.notify("info", "modpacks.toast.profileUnselected", { name: entry.name });
  }

  askDelete(id: string): void {
    this.state.update({ confirmDeleteId: id });
  }

  cancelDelete(): void {
    this.state.update({ confirmDeleteId: null });
  }

  async confirmDelete(): Promise<void> {
    const id = this.state.get().confirmDeleteId;
    this.state.update({ confirmDeleteId: null });
    if (!id) return;
    try {
      await this.deps.call("delete_profile", { id });
    } catch {
      this.launcher.notify("error", "modpacks.toast.deleteProfileFailed");
      return;
    }
    const s = this.state.get();
    this.edit(s.list.filter((e) => e.id !== id));
    this.launcher.cache.set(PROFILES_CACHE_KEY, this.state.get().list);
    if (s.selectedId === id) {
      this.state.update({ selectedId: null, view: s.view === "manage" ? "list" : s.view });
      this.deps.call("set_selected_profile", { id: null }).catch((error) => this.deps.log("set_selected_profile:", error));
    }
    this.launcher.notify("success", "modpacks.toast.profileDeleted");
  }

  startRename(id: string): void {
    const entry = this.entry(id);
    if (!entry) return;
    this.state.update({ selectedId: id, view: "manage", renaming: { open: true, text: entry.name } });
    this.deps.call("set_selected_profile", { id }).catch(() => {});
  }

  setRenameText(text: string): void {
    this.state.update({ renaming: { open: true, text } });
  }

  closeRename(): void {
    this.state.update({ renaming: { open: false, text: "" } });
  }

  async saveRename(): Promise<void> {
    const entry = this.selected();
    const name = this.state.get().renaming.text.trim();
    if (!entry || name === "" || name === entry.name) return this.closeRename();
    try {
      await this.deps.call("rename_profile", { id: entry.id, name });
      this.replace(entry.id, { name });
      this.launcher.notify("success", "modpacks.profile.renamed");
    } catch {
      this.launcher.notify("error", "modpacks.profile.renameFailed");
    }
    this.closeRename();
  }

  async changeIcon(id: string): Promise<void> {
    const chosen = await this.pick({ multiple: false, filters: [IMAGE_FILTER] }).catch(() => null);
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return;
    try {
      const stored = await this.deps.call("set_profile_icon_from_file", { profileId: id, iconSourcePath: path });
      if (stored !== null && stored !== undefined) this.replace(id, { icon_path: stored });
      else this.launcher.instances.setList(this.state.get().list);
      const refresh = this.state.get().avatarRefresh;
      this.state.update({ avatarRefresh: { ...refresh, [id]: (refresh[id] ?? 0) + 1 } });
      this.launcher.notify("success", "modpacks.profile.iconChanged");
    } catch {
      this.launcher.notify("error", "modpacks.profile.iconChangeFailed");
    }
  }

  async createShortcut(id: string): Promise<void> {
    try {
      const path = await this.deps.call("create_profile_desktop_shortcut", { profileId: id });
      const base = this.t("modpacks.shortcut.created");
      this.launcher.notifications.show("success", typeof path === "string" && path ? `${base} (${path})` : base);
    } catch (error) {
      this.launcher.notify("error", "modpacks.shortcut.failed", { msg: errorText(error) });
    }
  }

  // A copy of the instance beside it, named in the interface's language, a job with a card of its
  // own (its figures and its stop): the list shows the copy once it is whole and is then read
  // again, so it holds what the native side now has. A stopped copy leaves nothing, which the
  // list then shows.
  async duplicate(id: string): Promise<void> {
    if (this.state.get().duplicating) return;
    this.state.update({ duplicating: id });
    const jobId = this.launcher.jobs.makeId("duplicate");
    const source = this.entry(id)?.name ?? id;
    this.launcher.jobs.startCopy(jobId, source, "copy");
    let copy: InstanceProfileSummary;
    try {
      copy = await this.deps.call("duplicate_profile", { profileId: id, jobId, copyWord: this.t("modpacks.editor.copyWord") });
    } catch (error) {
      const cancelled = this.launcher.jobs.stopped(jobId);
      if (cancelled) this.launcher.notify("info", "modpacks.editor.duplicateCancelled");
      else this.launcher.notify("error", "modpacks.editor.duplicateFailed", { msg: errorText(error) });
      await this.load(true);
      return;
    } finally {
      this.launcher.jobs.finish(jobId);
      this.state.update({ duplicating: null });
    }
    const entry = toEntry(copy);
    this.edit([...this.state.get().list.filter((e) => e.id !== entry.id), entry]);
    this.launcher.cache.set(PROFILES_CACHE_KEY, this.state.get().list);
    this.launcher.notify("success", "modpacks.editor.duplicated", { name: entry.name });
    await this.load(true);
  }

  // An instance that arrived from creation or an import: into the list, selected and shown.
  adopt(summary: InstanceProfileSummary): void {
    const entry = toEntry(summary);
    this.edit([...this.state.get().list.filter((e) => e.id !== entry.id), entry]);
    this.state.update({ selectedId: entry.id, view: "manage" });
  }

  replace(id: string, patch: Partial<InstanceListEntry>): void {
    this.edit(this.state.get().list.map((e) => (e.id === id ? { ...e, ...patch } : e)));
  }

  // The counts and size of one entry from a fresh native list; the rest of the list stays, so a
  // change made meanwhile is not undone.
  async refreshCounts(id: string): Promise<void> {
    let fresh: InstanceListEntry | undefined;
    try {
      fresh = (await this.launcher.instances.fetchList())?.find((e) => e.id === id);
    } catch (error) {
      this.deps.log("get_profiles:", error);
    }
    if (!fresh || !this.entry(id)) return;
    const { mods_count, resourcepacks_count, shaderpacks_count, total_size_bytes } = fresh;
    this.updateAndCache(id, { mods_count, resourcepacks_count, shaderpacks_count, total_size_bytes });
  }

  setLayout(layout: ListLayout): void {
    this.state.update({ layout });
    this.deps.storage.set(LAYOUT_KEY, layout);
  }

  // Groups.
  private storeGroups(groups: InstanceGroup[]): void {
    this.state.update({ groups });
    this.deps.storage.set(GROUPS_KEY, JSON.stringify(groups));
  }

  private prune(): void {
    const s = this.state.get();
    const pruned = pruneGroups(s.groups, new Set(s.list.map((e) => e.id)));
    if (pruned) this.storeGroups(pruned);
  }

  saveGroup(editingId: string | null, draft: GroupDraft): boolean {
    if (draft.name.trim() === "") {
      this.launcher.notify("warning", "modpacks.groups.nameRequired");
      return false;
    }
    const groups = this.state.get().groups;
    if (editingId) {
      this.storeGroups(editGroup(groups, editingId, draft));
      this.launcher.notify("success", "modpacks.groups.updated", { name: draft.name.trim() });
    } else {
      this.storeGroups(createGroup(groups, draft, newGroupId(this.deps.clock.now(), this.deps.random)));
      this.launcher.notify("success", "modpacks.groups.created", { name: draft.name.trim() });
    }
    return true;
  }

  removeGroup(id: string): void {
    this.storeGroups(deleteGroup(this.state.get().groups, id));
    this.launcher.notify("info", "modpacks.groups.deleted");
  }

  toggleCollapsed(id: string): void {
    this.storeGroups(this.state.get().groups.map((g) => (g.id === id ? { ...g, collapsed: !g.collapsed } : g)));
  }

  // The dragged ids: the whole multi-selection when the card is in it, else the card alone.
  startDrag(id: string): string[] {
    const multi = this.state.get().multi;
    const dragging = multi.includes(id) ? multi : [id];
    this.state.update({ dragging });
    return dragging;
  }

  dragOver(target: string | null): void {
    if (this.state.get().dropTarget !== target) this.state.update({ dropTarget: target });
  }

  endDrag(): void {
    this.state.update({ dragging: [], dropTarget: null });
  }

  drop(target: string, ids: string[]): void {
    const moving = ids.length > 0 ? ids : this.state.get().dragging;
    if (moving.length > 0) this.storeGroups(moveToGroup(this.state.get().groups, moving, target));
    this.state.update({ multi: [], dragging: [], dropTarget: null });
  }

  // Native events.
  private playtime(p: PlaytimePayload): void {
    if (!p || typeof p.profile_id !== "string") return;
    const total = Math.max(0, Math.floor(Number(p.total_seconds) || 0));
    this.updateAndCache(p.profile_id, { play_time_seconds: total });
  }

  private lastPlayed(p: LastPlayedPayload): void {
    if (!p || typeof p.profile_id !== "string") return;
    this.updateAndCache(p.profile_id, { last_played_at: p.last_played_at });
  }

  private updateAndCache(id: string, patch: Partial<InstanceListEntry>): void {
    this.replace(id, patch);
    this.launcher.cache.set(PROFILES_CACHE_KEY, this.state.get().list);
  }

  private storeSelection(id: string | null): void {
    if (id) this.deps.storage.set(SELECTED_KEY, id);
    else this.deps.storage.remove(SELECTED_KEY);
  }

  private reportSelection(): void {
    const entry = this.selected();
    this.launcher.instances.reportSelection(entry ?? null);
  }
}
