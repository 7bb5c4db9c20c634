// The instance list, the selected instance and the sidebar pins.
import { errorText } from "../bridge/core";
import type { InstanceProfileSummary, PlaytimePayload } from "../bridge/records";
import type { Deps } from "./deps";
import type { PageCache } from "./page-cache";
import { Store } from "./store";

export interface InstanceListEntry {
  id: string;
  name: string;
  game_version: string;
  loader: string;
  loader_version: string | null;
  icon_path: string | null;
  created_at: number;
  play_time_seconds: number;
  last_played_at: number | null;
  mods_count: number;
  resourcepacks_count: number;
  shaderpacks_count: number;
  total_size_bytes: number;
  directory: string;
}

export interface SelectedInstance {
  id: string;
  name: string;
  game_version: string;
  loader: string;
  loader_version: string | null;
}

export interface InstancesState {
  list: InstanceListEntry[];
  loaded: boolean;
  selected: SelectedInstance | null;
  pins: string[];
}

export const PROFILES_CACHE_KEY = "profiles";
export const PROFILES_CACHE_AGE_MS = 8000;
export const PINS_KEY = "modpacks_sidebar_pins";
export const PIN_LIMIT = 3;

export function toEntry(p: InstanceProfileSummary): InstanceListEntry {
  return {
    id: p.id,
    name: p.name,
    game_version: p.game_version,
    loader: p.loader,
    loader_version: p.loader_version ?? null,
    icon_path: p.icon_path ?? null,
    created_at: p.created_at,
    play_time_seconds: p.play_time_seconds ?? 0,
    last_played_at: p.last_played_at ?? null,
    mods_count: p.mods_count,
    resourcepacks_count: p.resourcepacks_count,
    shaderpacks_count: p.shaderpacks_count,
    total_size_bytes: p.total_size_bytes,
    directory: p.directory,
  };
}

export function toSelected(p: Pick<InstanceListEntry, "id" | "name" | "game_version" | "loader" | "loader_version">): SelectedInstance {
  return { id: p.id, name: p.name, game_version: p.game_version, loader: p.loader, loader_version: p.loader_version ?? null };
}

function readPins(text: string | null): string[] {
  try {
    const value: unknown = JSON.parse(text ?? "[]");
    if (!Array.isArray(value)) return [];
    return value.filter((v): v is string => typeof v === "string" && v.trim() !== "").slice(0, PIN_LIMIT);
  } catch {
    return [];
  }
}

// The four most recent: last played first (never played counts as 0), then most played.
export function recentInstances(list: InstanceListEntry[], count = 4): InstanceListEntry[] {
  return [...list]
    .sort((a, b) => (b.last_played_at ?? 0) - (a.last_played_at ?? 0) || b.play_time_seconds - a.play_time_seconds)
    .slice(0, count);
}

export interface InstanceHooks {
  notify(kind: "success" | "error" | "warning", key: string, values?: Record<string, unknown>): void;
}

export class Instances {
  readonly state: Store<InstancesState>;
  // Counts local changes (a replaced or removed entry): a list asked for before one of them is
  // older than what the page shows and must not overwrite it.
  private edits = 0;

  constructor(
    private readonly deps: Deps,
    private readonly cache: PageCache,
    private readonly hooks: InstanceHooks,
  ) {
    this.state = new Store<InstancesState>({ list: [], loaded: false, selected: null, pins: readPins(deps.storage.get(PINS_KEY)) });
  }

  async loadSelected(): Promise<void> {
    try {
      const selected = await this.deps.call("get_selected_profile");
      if (selected) this.state.update({ selected: toSelected(selected) });
    } catch {
      // The selection is optional at start.
    }
  }

  async loadList(): Promise<void> {
    const cached = this.cache.get<InstanceListEntry[]>(PROFILES_CACHE_KEY, PROFILES_CACHE_AGE_MS);
    if (cached) this.setList(cached);
    try {
      const list = await this.fetchList();
      if (list) this.setList(list);
    } catch {
      if (!this.state.get().loaded) this.state.update({ loaded: true });
    }
  }

  // The native list, or null when a local change came in while it was asked for.
  async fetchList(): Promise<InstanceListEntry[] | null> {
    const edits = this.edits;
    const list = (await this.deps.call("get_profiles")).map(toEntry);
    return edits === this.edits ? list : null;
  }

  // A list changed here (an entry added, renamed, replaced or removed) rather than loaded.
  edit(list: InstanceListEntry[]): void {
    this.edits++;
    this.setList(list);
  }

  replace(summary: InstanceProfileSummary): void {
    const entry = toEntry(summary);
    const s = this.state.get();
    this.edit(s.list.some((e) => e.id === entry.id) ? s.list.map((e) => (e.id === entry.id ? entry : e)) : [...s.list, entry]);
    if (s.selected?.id === entry.id) this.state.update({ selected: toSelected(entry) });
  }

  setList(list: InstanceListEntry[]): void {
    this.cache.set(PROFILES_CACHE_KEY, list);
    const ids = new Set(list.map((e) => e.id));
    const pins = this.state.get().pins.filter((id) => ids.has(id));
    this.state.update({ list, loaded: true, pins });
    this.storePins(pins);
  }

  select(entry: SelectedInstance): void {
    this.state.update({ selected: toSelected(entry) });
    this.deps.call("set_selected_profile", { id: entry.id }).catch(() => {});
  }

  // The instances screen's own selection: only the summary changes (that screen tells the
  // native side itself).
  reportSelection(entry: SelectedInstance | null): void {
    const current = this.state.get().selected;
    if (!entry) {
      if (current) this.state.update({ selected: null });
      return;
    }
    const next = toSelected(entry);
    if (current && JSON.stringify(current) === JSON.stringify(next)) return;
    this.state.update({ selected: next });
  }

  async remove(id: string): Promise<void> {
    try {
      await this.deps.call("delete_profile", { id });
    } catch (error) {
      this.hooks.notify("error", "modpacks.toast.deleteProfileFailedWithMsg", { msg: errorText(error) });
      return;
    }
    const s = this.state.get();
    this.edit(s.list.filter((e) => e.id !== id));
    if (s.selected?.id === id) this.state.update({ selected: null });
    this.hooks.notify("success", "modpacks.toast.profileDeleted");
  }

  togglePin(id: string): void {
    const pins = this.state.get().pins;
    if (pins.includes(id)) {
      this.setPins(pins.filter((p) => p !== id));
    } else if (pins.length >= PIN_LIMIT) {
      this.hooks.notify("warning", "app.pinnedProfiles.pinLimit");
    } else {
      this.setPins([...pins, id]);
    }
  }

  playtime(payload: PlaytimePayload): void {
    const list = this.state.get().list.map((e) => {
      if (e.id !== payload.profile_id) return e;
      if (Number.isFinite(payload.total_seconds)) return { ...e, play_time_seconds: Math.max(0, Math.floor(payload.total_seconds)) };
      if (Number.isFinite(payload.delta_seconds) && payload.delta_seconds > 0) {
        return { ...e, play_time_seconds: e.play_time_seconds + Math.floor(payload.delta_seconds) };
      }
      return e;
    });
    this.state.update({ list });
    this.cache.set(PROFILES_CACHE_KEY, list);
  }

  private setPins(pins: string[]): void {
    this.state.update({ pins });
    this.storePins(pins);
  }

  private storePins(pins: string[]): void {
    this.deps.storage.set(PINS_KEY, JSON.stringify(pins.slice(0, PIN_LIMIT)));
  }
}
