// Backups of one instance: the dialog's list, one creation and one restore at a time. A creation
// may also start from the instance menu without the dialog; its outcome is notified either way.
import { errorText } from "../../bridge/core";
import type { ProfileBackupInfo } from "../../bridge/records";
import { newJobId } from "../job-waits";
import { Store } from "../store";
import type { DialogHost } from "./host";

export interface BackupsState {
  profileId: string | null;
  list: ProfileBackupInfo[];
  loading: boolean;
  creating: boolean;
  // The id of the creation's native job while it runs, whose wait the dialog shows.
  creatingJob: string | null;
  restoringId: string | null;
}

export class Backups {
  readonly state = new Store<BackupsState>({ profileId: null, list: [], loading: false, creating: false, creatingJob: null, restoringId: null });
  private load = 0;

  constructor(private readonly host: DialogHost) {}

  busy(): boolean {
    const s = this.state.get();
    return s.creating || s.restoringId !== null;
  }

  open(profileId: string): void {
    this.state.update({ profileId, list: [] });
    void this.reload();
  }

  close(): boolean {
    if (this.busy()) return false;
    this.load++;
    this.state.update({ profileId: null, list: [], loading: false });
    return true;
  }

  async reload(): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    const run = ++this.load;
    this.state.update({ loading: true });
    let list: ProfileBackupInfo[] = [];
    try {
      list = await this.host.deps.call("list_profile_backups", { profileId });
    } catch {
      if (run === this.load) this.host.notify("error", "modpacks.backups.loadFailed");
    }
    if (run !== this.load) return;
    this.state.update({ list: Array.isArray(list) ? list : [], loading: false });
  }

  async create(profileId: string): Promise<void> {
    if (this.state.get().creating) return;
    const jobId = newJobId("backup");
    this.state.update({ creating: true, creatingJob: jobId });
    try {
      await this.host.deps.call("create_profile_backup", { profileId, jobId });
      this.host.notify("success", "modpacks.backups.created");
      if (this.state.get().profileId === profileId) void this.reload();
    } catch (error) {
      this.host.notify("error", "modpacks.backups.createFailed", { msg: errorText(error) });
    } finally {
      this.state.update({ creating: false, creatingJob: null });
    }
  }

  // True when the instance was restored; the dialog then closes.
  async restore(backupId: string): Promise<boolean> {
    const profileId = this.state.get().profileId;
    if (!profileId || this.state.get().restoringId !== null) return false;
    this.state.update({ restoringId: backupId });
    try {
      const created = await this.host.deps.call("restore_profile_backup_as_new", { profileId, backupId });
      this.host.notify("success", "modpacks.backups.restored", { name: created.name });
      await this.host.reloadInstances();
      this.state.update({ restoringId: null });
      this.close();
      this.host.showInstance(created);
      return true;
    } catch (error) {
      this.host.notify("error", "modpacks.backups.restoreFailed", { msg: errorText(error) });
      return false;
    } finally {
      if (this.state.get().restoringId === backupId) this.state.update({ restoringId: null });
    }
  }

  async remove(backupId: string): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId || this.busy()) return;
    try {
      await this.host.deps.call("delete_profile_backup", { profileId, backupId });
      this.host.notify("success", "modpacks.backups.deleted");
      void this.reload();
    } catch (error) {
      this.host.notify("error", "modpacks.backups.deleteFailed", { msg: errorText(error) });
    }
  }

  async openFolder(): Promise<void> {
    const profileId = this.state.get().profileId;
    if (!profileId) return;
    try {
      await this.host.deps.call("open_profile_backups_folder", { profileId });
    } catch {
      this.host.notify("error", "modpacks.backups.openFolderFailed");
    }
  }
}
