// The four dialogs that act on one instance as a whole, and which of them is shown. Anything in
// the window may open one (the instances screen, the title bar's instance pill, the pins).
import type { InstanceProfileSummary } from "../../bridge/records";
import { Store } from "../store";
import { Backups } from "./backups";
import { ExportDialog } from "./export-dialog";
import type { DialogHost } from "./host";
import { ProfileSettings } from "./profile-settings";
import { Screenshots } from "./screenshots";
import { VersionChange } from "./version-change";

export type InstanceDialogKind = "settings" | "export" | "backups" | "screenshots";

export interface ShownDialog {
  kind: InstanceDialogKind | null;
  profileId: string | null;
}

export class InstanceDialogsController {
  // The dialog opened from outside the instances screen; the screen shows its own through props.
  readonly shown = new Store<ShownDialog>({ kind: null, profileId: null });
  readonly settings: ProfileSettings;
  readonly version: VersionChange;
  readonly export: ExportDialog;
  readonly backups: Backups;
  readonly screenshots: Screenshots;

  constructor(readonly host: DialogHost) {
    this.settings = new ProfileSettings(host);
    this.version = new VersionChange(host, () => void this.settings.checkConflicts());
    this.export = new ExportDialog(host);
    this.backups = new Backups(host);
    this.screenshots = new Screenshots(host);
  }

  open(kind: InstanceDialogKind, profileId: string): void {
    this.shown.set({ kind, profileId });
  }

  close(): void {
    this.shown.set({ kind: null, profileId: null });
  }

  // Mod files a dialog changed (a conflict action, a version change); the instance detail follows
  // it and loads its items again. `n` grows with every change.
  readonly dialogChangedMods = new Store<{ profileId: string; n: number } | null>(null);

  changedByDialog(profileId: string): void {
    this.dialogChangedMods.set({ profileId, n: (this.dialogChangedMods.get()?.n ?? 0) + 1 });
  }

  // The instance detail changed mods (a switch, a deletion, an added file): an open settings
  // dialog checks its conflicts again.
  modsChanged(profileId: string): void {
    if (this.settings.state.get().open && this.settings.state.get().profileId === profileId) void this.settings.checkConflicts();
  }
}

export type { DialogHost, InstanceProfileSummary };
