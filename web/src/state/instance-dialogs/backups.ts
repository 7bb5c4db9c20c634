// Backups of one instance: the dialog's list, one creation and one restore at a time. A creation
// may also start from the instance menu without the dialog; its outcome is notified either way.
// Each runs as a native job with a card of its own, which shows its figures and can stop it, so
// the dialog may be closed while it runs.
import { errorText } from "../../bridge/core";
import type { ProfileBackupInfo, ProfileBackupProgressPayload, ProfileRestoreProgressPayload } from "../../bridge/records";
import type { Unlisten } from "../deps";
import { newJobId } from "../job-waits";
import { Store } from "../store";
import type { DialogHost } from "./host";

// Done of total in percent; null while the total is not known.
function share(done: number, total: number): number | null {
  return total > 0 ? Math.min(100, (done / total) * 100) : null;
}

export interface BackupsState {
  profileId: string | null;
  list: ProfileBackupInfo[];
  loading: boolean;
  // The instance whose backup is being made (one at a time), whose dialog alone shows it.
  creatingFor: string | null;
  // The id of the creation's native job while it runs, whose wait the dialog shows.
  creatingJob: string | null;
  // How far the creation is, in percent; null before its first figure.
  creatingPercent: number | null;
  restoringId: string | null;
}

export class Backups {
  readonly state = new Store<BackupsState>({ profileId: null, list: [], loading: false, creatingFor: null, creatingJob: null, creatingPercent: null, restoringId: null });
  private load = 0;

  constructor(private readonly host: DialogHost) {}

  open(profileId: string): void {
    this.state.update({ profileId, list: [] });
    void this.reload();
  }

  // A running creation or restore goes on: its job card carries it.
  close(): void {
    this.load++;
    this.state.update({ profileId: null, list: [], loading: false });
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
    if (this.state.get().creatingFor !== null) return;
    const jobId = newJobId("backup");
    const jobs = this.host.jobs;
    this.state.update({ creatingFor: profileId, creatingJob: jobId, creatingPercent: null });
    jobs.start(jobId, this.label(profileId), "backup", null, jobId, true);
    const off = await this.follow<ProfileBackupProgressPayload>("profile-backup-progress", jobId, (p) => {
      const creatingPercent = share(p.bytes_written, p.total_bytes);
      this.state.update({ creatingPercent });
      return creatingPercent;
    });
    try {
      await this.host.deps.call("create_profile_backup", { profileId, jobId });
      this.host.notify("success", "modpacks.backups.created");
      if (this.state.get().profileId === profileId) void this.reload();
    } catch (error) {
      if (jobs.stopped(jobId)) this.host.notify("info", "modpacks.backups.cancelled");
      else this.host.notify("error", "modpacks.backups.createFailed", { msg: errorText(error) });
    } finally {
      off();
      jobs.finish(jobId);
      this.state.update({ creatingFor: null, creatingJob: null, creatingPercent: null });
    }
  }

  // The stop of the running creation, as its job card's.
  stopCreating(): void {
    const jobId = this.state.get().creatingJob;
    if (jobId) this.host.jobs.stop(jobId);
  }

  // True when the instance was restored while the dialog still showed its instance; the dialog
  // then closes. The new instance is shown either way.
  async restore(backupId: string): Promise<boolean> {
    const profileId = this.state.get().profileId;
    if (!profileId || this.state.get().restoringId !== null) return false;
    const jobId = newJobId("restore");
    const jobs = this.host.jobs;
    this.state.update({ restoringId: backupId });
    jobs.start(jobId, this.label(profileId), "restore", null, jobId, true);
    const off = await this.follow<ProfileRestoreProgressPayload>("profile-restore-progress", jobId, (p) => share(p.bytes_done, p.bytes_total));
    try {
      const created = await this.host.deps.call("restore_profile_backup_as_new", { profileId, backupId, jobId });
      this.host.notify("success", "modpacks.backups.restored", { name: created.name });
      await this.host.reloadInstances();
      this.state.update({ restoringId: null });
      const shown = this.state.get().profileId === profileId;
      if (shown) this.close();
      this.host.showInstance(created);
      return shown;
    } catch (error) {
      if (jobs.stopped(jobId)) this.host.notify("info", "modpacks.backups.restoreCancelled");
      else this.host.notify("error", "modpacks.backups.restoreFailed", { msg: errorText(error) });
      return false;
    } finally {
      off();
      jobs.finish(jobId);
      if (this.state.get().restoringId === backupId) this.state.update({ restoringId: null });
    }
  }

  async remove(backupId: string): Promise<void> {
    const profileId = this.state.get().profileId;
    // The backup being restored is read until its restore ends.
    if (!profileId || this.state.get().restoringId === backupId) return;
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

  private label(profileId: string): string {
    return this.host.instance(profileId)?.name ?? profileId;
  }

  // Puts the figures of the native job `jobId` on its card until the returned unlisten; `percent`
  // reads one figure.
  private async follow<P extends { job_id?: string }>(event: string, jobId: string, percent: (payload: P) => number | null): Promise<Unlisten> {
    try {
      return await this.host.deps.events.listen<P>(event, (payload) => {
        if (payload && payload.job_id === jobId) this.host.jobs.setPercent(jobId, percent(payload));
      });
    } catch (error) {
      this.host.deps.log("Не удалось подписаться на ход задачи:", error);
      return () => {};
    }
  }
}
