// The launcher settings as the page holds them, their loads and their debounced saves, and the
// interface language.
import type { Settings } from "../bridge/records";
import { browserLanguage, isSupportedLanguage, LANGUAGE_STORAGE_KEY, storedLanguage, translate, type Language, type TextValues } from "../i18n";
import { errorText } from "../bridge/core";
import type { Deps } from "./deps";
import { FALLBACK_SETTINGS, INSTANCE_KEYS, splitPatch, type SettingsPatch } from "./settings-record";
import { ONBOARDING_COMPLETED_KEY } from "./onboarding/show-rule";
import { Store } from "./store";

export const SAVE_DEBOUNCE_MS = 200;

export interface SettingsState {
  // The record shown: launcher-wide, or an instance's effective record on the settings screen.
  settings: Settings | null;
  language: Language;
  // True once the first record arrived (or its load failed).
  ready: boolean;
  // The selected instance's own values of the keys an instance overrides, once read: what the
  // play screen and a launch follow, as the settings screen shows them for that instance.
  instance: InstanceValues | null;
}

export interface InstanceValues {
  profileId: string;
  values: SettingsPatch;
}

function instanceKeysOf(record: SettingsPatch): SettingsPatch {
  const values: Record<string, unknown> = {};
  for (const key of INSTANCE_KEYS) if (record[key] !== undefined) values[key] = record[key];
  return values as SettingsPatch;
}

export interface SettingsHooks {
  saved(patch: SettingsPatch): void;
  patched(patch: SettingsPatch): void;
  // A new game folder that the launcher refused (or could not move the data to): its message;
  // `stopped` when the user stopped the move, which then put the data back.
  gameDirectoryRefused?(message: string, stopped: boolean): void;
  // A save that may move the game data to `folder` (null: the default one) begins: the job that
  // shows it, and its end.
  gameFolderMove?(folder: string | null): GameFolderMove;
}

export interface GameFolderMove {
  jobId: string;
  // Whether the user stopped it from its card; asked before end().
  stopped(): boolean;
  end(): void;
}

export class SettingsStore {
  readonly state: Store<SettingsState>;
  // The launcher-wide record from `get_settings` plus launcher-wide edits: the only record that
  // `set_settings` ever receives, so no instance's overrides become everyone's defaults.
  private launcher: Settings | null = null;
  private saving = false;
  private generation = 0;
  private timer: number | undefined;
  private languageDecided = false;
  private followed: string | null = null;
  // Saves of other settings wait while a game-folder save runs: sent before its answer, their
  // record would carry the new folder and start the move again after a stop or a refusal.
  private folderSaves = 0;
  private afterFolderSave: { patch: SettingsPatch | null; quiet: boolean } = { patch: null, quiet: false };

  constructor(
    private readonly deps: Deps,
    private readonly hooks: SettingsHooks,
  ) {
    this.state = new Store<SettingsState>({
      settings: null,
      language: storedLanguage(deps.storage) ?? "ru",
      ready: false,
      instance: null,
    });
  }

  translate(key: string, values?: TextValues): string {
    return translate(this.state.get().language, key, values);
  }

  current(): Settings {
    return this.state.get().settings ?? FALLBACK_SETTINGS;
  }

  // The record as the selected instance sees it: the launcher's, with that instance's values.
  effective(): Settings {
    return { ...this.current(), ...this.state.get().instance?.values };
  }

  // Follows the selected instance (none: the launcher's record alone).
  async followInstance(profileId: string | null): Promise<void> {
    if (this.followed === profileId) return;
    this.followed = profileId;
    if (this.state.get().instance) this.state.update({ instance: null });
    if (!profileId) return;
    const record = await this.effectiveOf(profileId);
    if (this.followed === profileId && record) this.state.update({ instance: { profileId, values: instanceKeysOf(record) } });
  }

  // The effective record of one instance: the followed one's when it is read, else asked for;
  // the launcher's when the instance cannot be read.
  async effectiveFor(profileId: string): Promise<Settings> {
    const followed = this.state.get().instance;
    if (followed?.profileId === profileId) return this.effective();
    const record = await this.effectiveOf(profileId);
    return record ? { ...this.current(), ...instanceKeysOf(record) } : this.current();
  }

  // A save of an instance's own settings made elsewhere (the instance settings dialog).
  instanceSaved(profileId: string, patch: SettingsPatch): void {
    const followed = this.state.get().instance;
    if (followed?.profileId !== profileId) return;
    this.state.update({ instance: { profileId, values: { ...followed.values, ...instanceKeysOf(patch) } } });
  }

  private async effectiveOf(profileId: string): Promise<Settings | null> {
    try {
      return await this.deps.call("get_effective_settings", { profileId });
    } catch (error) {
      this.deps.log("Не удалось загрузить настройки сборки:", error);
      return null;
    }
  }

  async load(profileId?: string): Promise<void> {
    if (this.saving) return;
    const generation = this.generation;
    try {
      const record = profileId
        ? await this.deps.call("get_effective_settings", { profileId })
        : await this.deps.call("get_settings");
      if (this.generation !== generation || this.saving) return;
      if (!profileId) this.launcher = record;
      let shown = record;
      const stored = storedLanguage(this.deps.storage);
      if (stored && stored !== record.interface_language) {
        shown = { ...record, interface_language: stored };
        this.launcher = { ...(this.launcher ?? record), interface_language: stored };
        this.sendQuietly();
      }
      this.state.update({ settings: shown });
    } catch (error) {
      this.deps.log("Не удалось загрузить настройки:", error);
    }
    this.decideLanguageOnce();
    if (!this.state.get().ready) this.state.update({ ready: true });
  }

  save(patch: SettingsPatch, profileId?: string): void {
    const merged = { ...this.current(), ...patch };
    this.state.update({ settings: merged });
    this.hooks.patched(patch);
    const { instance, launcher } = splitPatch(patch);
    if (profileId && Object.keys(instance).length > 0) {
      this.instanceSaved(profileId, instance);
      this.deps
        .call("update_profile_settings", { id: profileId, patch: instance })
        .then(() => this.hooks.saved(instance))
        .catch((error) => this.deps.log("Не удалось сохранить настройки:", errorText(error)));
      if (Object.keys(launcher).length === 0) return;
      this.mergeLauncher(launcher);
      this.sendNow(launcher);
      return;
    }
    this.mergeLauncher(profileId ? launcher : patch);
    this.saving = true;
    const generation = ++this.generation;
    if (this.timer !== undefined) this.deps.clock.clearTimeout(this.timer);
    this.timer = this.deps.clock.setTimeout(() => {
      this.timer = undefined;
      if (generation !== this.generation) return;
      this.send(generation, patch);
    }, SAVE_DEBOUNCE_MS);
  }

  setLanguage(language: Language): void {
    this.state.update({ language });
    this.deps.storage.set(LANGUAGE_STORAGE_KEY, language);
    this.save({ interface_language: language });
  }

  // The record a reset saved: the launcher's, shown at once (an instance followed keeps its own
  // values over it), with the window's language kept, so the window and the setting agree. A
  // save still waiting would bring back what the reset replaced, so it is dropped.
  // The launcher's reset: a custom game folder moves back to the default one as a job with a card,
  // and the record the reset saved is shown. "stopped" when the user stopped that move, which
  // leaves the settings as they were.
  async reset(): Promise<"reset" | "stopped"> {
    const move = this.current().game_directory?.trim() ? this.hooks.gameFolderMove?.(null) : undefined;
    try {
      const record = await this.deps.call("reset_settings_to_default", move ? { jobId: move.jobId } : {});
      this.applyReset(record);
      return "reset";
    } catch (error) {
      if (move?.stopped()) return "stopped";
      throw error;
    } finally {
      move?.end();
    }
  }

  applyReset(record: Settings): void {
    if (this.timer !== undefined) this.deps.clock.clearTimeout(this.timer);
    this.timer = undefined;
    this.generation++;
    this.saving = false;
    const language = this.state.get().language;
    this.launcher = { ...record, interface_language: language };
    this.state.update({ settings: { ...this.launcher, ...this.state.get().instance?.values } });
    if (record.interface_language !== language) this.sendQuietly();
  }

  // A correction of the loaded record, sent without a notification. Nothing is sent when the
  // record did not load: the fallback record would overwrite the user's settings.
  correctLoaded(patch: SettingsPatch): void {
    if (!this.launcher) return;
    this.launcher = { ...this.launcher, ...patch };
    const shown = this.state.get().settings;
    if (shown) this.state.update({ settings: { ...shown, ...patch } });
    this.sendQuietly();
  }

  dispose(): void {
    if (this.timer !== undefined) this.deps.clock.clearTimeout(this.timer);
  }

  private mergeLauncher(patch: SettingsPatch): void {
    this.launcher = { ...(this.launcher ?? this.state.get().settings ?? FALLBACK_SETTINGS), ...patch };
  }

  private sendNow(patch: SettingsPatch): void {
    this.saving = true;
    this.send(++this.generation, patch);
  }

  private send(generation: number, patch: SettingsPatch): void {
    const changesFolder = "game_directory" in patch;
    if (this.folderSaves > 0 && !changesFolder) {
      this.afterFolderSave.patch = { ...this.afterFolderSave.patch, ...patch };
      return;
    }
    const record = this.launcher ?? FALLBACK_SETTINGS;
    const tried = record.game_directory ?? null;
    // A changed game folder moves the game data: a job with a card, which its Cancel stops.
    const move = changesFolder ? this.hooks.gameFolderMove?.(tried) : undefined;
    if (changesFolder) this.folderSaves++;
    this.deps
      .call("set_settings", move ? { settings: record, jobId: move.jobId } : { settings: record })
      .then(() => {
        move?.end();
        if (generation === this.generation) this.saving = false;
        const keys = Object.keys(patch);
        if (!(keys.length === 1 && keys[0] === "interface_language")) this.hooks.saved(patch);
      })
      .catch(async (error) => {
        // Asked before the card goes: a move the user stopped is no refusal.
        const stopped = move?.stopped() ?? false;
        move?.end();
        this.saving = false;
        this.deps.log("Не удалось сохранить настройки:", errorText(error));
        if (changesFolder) await this.gameDirectoryRefused(tried, errorText(error), stopped);
      })
      .finally(() => {
        if (changesFolder) this.folderSaveEnded(generation);
      });
  }

  // The saves that waited for the folder's save go now, with the folder in force.
  private folderSaveEnded(generation: number): void {
    if (--this.folderSaves > 0) return;
    const { patch, quiet } = this.afterFolderSave;
    this.afterFolderSave = { patch: null, quiet: false };
    if (patch) this.send(Math.max(generation, this.generation), patch);
    else if (quiet) this.sendQuietly();
  }

  // A refused game folder is said, and the field shows the folder in force again: a record that
  // kept the refused one would ask for the move anew at every later save.
  private async gameDirectoryRefused(tried: string | null, message: string, stopped: boolean): Promise<void> {
    this.hooks.gameDirectoryRefused?.(message, stopped);
    let stored: Settings;
    try {
      stored = await this.deps.call("get_settings");
    } catch {
      return;
    }
    // A folder chosen since is the user's newer word.
    if (!this.launcher || (this.launcher.game_directory ?? null) !== tried) return;
    const game_directory = stored.game_directory;
    this.launcher = { ...this.launcher, game_directory };
    const shown = this.state.get().settings;
    if (shown) this.state.update({ settings: { ...shown, game_directory } });
  }

  private sendQuietly(): void {
    if (!this.launcher) return;
    if (this.folderSaves > 0) {
      this.afterFolderSave.quiet = true;
      return;
    }
    this.deps.call("set_settings", { settings: this.launcher }).catch(() => {});
  }

  private decideLanguageOnce(): void {
    if (this.languageDecided) return;
    this.languageDecided = true;
    const record = this.state.get().settings;
    const stored = storedLanguage(this.deps.storage);
    const language: Language =
      stored ??
      (isSupportedLanguage(record?.interface_language) ? record.interface_language : browserLanguage(this.deps.browserLanguage()));
    const onboarded = record?.onboarding_completed === true || this.deps.storage.get(ONBOARDING_COMPLETED_KEY) === "1";
    if (onboarded) this.deps.storage.set(LANGUAGE_STORAGE_KEY, language);
    this.state.update({ language });
    if (record && language !== record.interface_language) {
      this.state.update({ settings: { ...record, interface_language: language } });
      if (this.launcher) {
        this.launcher = { ...this.launcher, interface_language: language };
        this.sendQuietly();
      }
    }
  }
}
