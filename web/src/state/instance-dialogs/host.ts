// What the instance dialogs need around them, injected so tests can drive them: native calls and
// events, the clock, notifications, the instance list and the few window services they use.
import type { InstanceProfileSummary, Settings } from "../../bridge/records";
import type { TextValues } from "../../i18n";
import type { Deps } from "../deps";
import type { Jobs } from "../jobs";
import type { InstanceListEntry } from "../instances";

export type NoticeKind = "info" | "success" | "error" | "warning";

export interface DialogHost {
  deps: Deps;
  // `detail` is the native reason, shown beneath the page's words.
  notify(kind: NoticeKind, key: string, values?: TextValues, options?: { detail?: string }): void;
  text(key: string, values?: TextValues): string;
  language(): string;
  instance(id: string): InstanceListEntry | undefined;
  // A full load of the instance list.
  reloadInstances(): Promise<void>;
  // Shows one instance in the instances screen's detail and makes it the selection.
  showInstance(entry: InstanceProfileSummary | InstanceListEntry): void;
  // The instance's summary changed (a new version): it replaces the list entry.
  replaceInstance(entry: InstanceProfileSummary): void;
  // Mod files were switched here; the instance detail reloads its items.
  modsChanged?(profileId: string): void;
  // The instance's own settings were saved here.
  instanceSettingsSaved?(profileId: string, patch: Partial<Settings>): void;
  jobs: Jobs;
  prepareInstallConsole(profileId: string): void;
  saveFile(defaultPath: string, filter: { name: string; extensions: string[] }): Promise<string | null>;
  reveal(path: string): Promise<void>;
  confirm(message: string): boolean;
}
