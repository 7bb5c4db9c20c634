// The instance settings dialog: the instance's own launch switches and memory (memory saves wait
// for a pause in the slider and are never lost when the dialog goes away), and the conflict
// report over its mod files.
import type { Settings } from "../../bridge/records";
import { systemMemory } from "../settings-screen/values";
import { Store } from "../store";
import { detectConflicts, keptFile, type ConflictAction, type ModConflict } from "./conflicts";
import type { DialogHost } from "./host";

export const MEMORY_SAVE_DELAY_MS = 450;

export type SettingsPatch = Partial<Pick<Settings, "ram_mb" | "show_console_on_launch" | "close_launcher_on_game_start" | "check_game_processes">>;

export interface ProfileSettingsState {
  open: boolean;
  profileId: string | null;
  tab: "general" | "java";
  settings: Settings | null;
  memoryGb: number;
  conflicts: ModConflict[];
  computing: boolean;
}

export function shownSwitches(settings: Settings | null) {
  return {
    closeLauncher: settings?.close_launcher_on_game_start ?? false,
    checkProcesses: settings?.check_game_processes ?? true,
    ramMb: settings?.ram_mb ?? 4096,
  };
}

export function ramGbOf(ramMb: number): number {
  return Math.max(1, Math.round(ramMb / 1024));
}

export class ProfileSettings {
  readonly state = new Store<ProfileSettingsState>({
    open: false,
    profileId: null,
    tab: "general",
    settings: null,
    memoryGb: 16,
    conflicts: [],
    computing: false,
  });
  private pending: { profileId: string; ramMb: number; timer: number } | null = null;
  private conflictRun = 0;
  private openRun = 0;

  constructor(private readonly host: DialogHost) {}

  open(profileId: string): void {
    // A memory change still waiting belongs to the instance it was made for: save it, do not drop it.
    this.flushMemory();
    const run = ++this.openRun;
    this.state.update({ open: true, profileId, tab: "general", settings: null, conflicts: [] });
    const call = this.host.deps.call;
    call("get_system_memory_gb")
      .then(
        (gb) => systemMemory(gb),
        () => 16,
      )
      .then((memoryGb) => run === this.openRun && this.state.update({ memoryGb }));
    call("get_effective_settings", { profileId })
      .then((settings) => run === this.openRun && this.state.update({ settings }))
      .catch((error) => this.host.deps.log("Не удалось загрузить настройки сборки:", error));
    void this.checkConflicts();
  }

  close(): void {
    this.flushMemory();
    this.conflictRun++;
    this.openRun++;
    this.state.update({ open: false, computing: false });
  }

  setTab(tab: "general" | "java"): void {
    this.state.update({ tab });
  }

  async save(patch: SettingsPatch, profileId = this.state.get().profileId): Promise<void> {
    if (!profileId) return;
    const s = this.state.get();
    if (s.profileId === profileId && s.settings) this.state.update({ settings: { ...s.settings, ...patch } });
    try {
      await this.host.deps.call("update_profile_settings", { id: profileId, patch });
      this.host.instanceSettingsSaved?.(profileId, patch);
      this.host.notify("success", "modpacks.profileSettings.saved");
    } catch {
      this.host.notify("error", "modpacks.profileSettings.saveFailed");
    }
  }

  // The slider moves: show the value now, save once the slider rests.
  moveMemory(gb: number): void {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    const ramMb = Math.max(1, Math.round(gb)) * 1024;
    const s = this.state.get();
    if (s.settings) this.state.update({ settings: { ...s.settings, ram_mb: ramMb } });
    this.dropPending();
    const timer = this.host.deps.clock.setTimeout(() => this.flushMemory(), MEMORY_SAVE_DELAY_MS);
    this.pending = { profileId, ramMb, timer };
  }

  // The slider is released: save at once.
  commitMemory(gb: number): void {
    this.moveMemory(gb);
    this.flushMemory();
  }

  flushMemory(): void {
    const pending = this.pending;
    if (!pending) return;
    this.dropPending();
    void this.save({ ram_mb: pending.ramMb }, pending.profileId);
  }

  // Runs again after every change of the mods while the dialog is open.
  async checkConflicts(): Promise<void> {
    const s = this.state.get();
    if (!s.open || !s.profileId) return;
    const profileId = s.profileId;
    const loader = this.host.instance(profileId)?.loader ?? "";
    const run = ++this.conflictRun;
    this.state.update({ computing: true });
    let conflicts: ModConflict[] = [];
    try {
      conflicts = detectConflicts(await this.host.deps.call("list_profile_items", { id: profileId, category: "mods" }), loader);
    } catch {
      conflicts = [];
    }
    if (run !== this.conflictRun || !this.state.get().open || this.state.get().profileId !== profileId) return;
    this.state.update({ conflicts, computing: false });
  }

  async runAction(conflict: ModConflict, action: ConflictAction): Promise<void> {
    const id = this.state.get().profileId;
    const keep = keptFile(conflict, action);
    if (!id || !keep) return;
    try {
      for (const filename of conflict.affected) {
        if (filename === keep) continue;
        await this.host.deps.call("set_profile_item_enabled", { id, category: "mods", filename, enabled: false });
      }
    } catch {
      // A failed switch stops the rest; the re-check shows what is left.
    }
    this.host.modsChanged?.(id);
    await this.checkConflicts();
  }

  private dropPending(): void {
    if (this.pending) this.host.deps.clock.clearTimeout(this.pending.timer);
    this.pending = null;
  }
}
