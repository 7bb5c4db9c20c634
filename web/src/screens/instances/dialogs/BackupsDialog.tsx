// The backups dialog: create, list, restore as a new instance, delete, open the folder.
import { useEffect } from "react";
import { FolderOpen } from "lucide-react";
import { formatSize } from "../../../i18n";
import { dateTime } from "./date-time";
import { useStore } from "../../../state/react";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { Button } from "../../../widgets/Button";
import { JobProgress } from "../../../widgets/JobProgress";
import { JobWait, useJobWait } from "../../../widgets/JobWait";
import { Modal } from "../../../widgets/Modal";

export function BackupsDialog({ profileId, onClose }: { profileId: string; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const backups = launcher.instanceDialogs.backups;
  const s = useStore(backups.state);
  const { language } = useStore(launcher.settings.state);
  const name = useStore(launcher.instances.state).list.find((e) => e.id === profileId)?.name ?? profileId;
  useEffect(() => {
    backups.open(profileId);
    return () => void backups.close();
  }, [backups, profileId]);
  // Another instance's backup in the making shows on its card only.
  const creating = s.creatingFor === profileId;
  const creatingJob = creating ? s.creatingJob : null;
  const held = useJobWait(creatingJob);
  const stopping = useStore(launcher.jobs.list).some((j) => j.id === creatingJob && j.status === "stopping");
  // A creation or a restore goes on when the dialog closes: its job card carries it.
  const close = () => {
    backups.close();
    onClose();
  };
  return (
    <Modal open title={t("modpacks.backups.title")} subtitle={t("modpacks.backups.hint", { name })} onClose={close} closeLabel={t("common.close")} widthClass="w-[min(96vw,36rem)]">
      <div className="flex flex-col gap-3" data-testid="backups-dialog">
        <div className="flex gap-2">
          <Button variant="primary" loading={creating} loadingLabel={t("modpacks.backups.creating")} disabled={s.creatingFor !== null} onClick={() => void backups.create(profileId)} data-testid="backup-create">
            {t("modpacks.backups.create")}
          </Button>
          <Button onClick={() => void backups.openFolder()}>
            <FolderOpen className="h-4 w-4" />
            {t("modpacks.backups.openFolder")}
          </Button>
        </div>
        <JobWait jobId={creatingJob} />
        {creating && !held && (
          <div className="glass-inset flex flex-col gap-2 p-3" data-testid="backup-progress">
            <div className="flex items-center gap-3">
              <JobProgress percent={s.creatingPercent} waiting={null} preparing={t("app.downloads.preparing")} waitingTestId="backup-waiting" percentTestId="backup-percent" className="flex-1" />
              <Button size="sm" disabled={stopping} loading={stopping} loadingLabel={t("app.downloads.stopping")} onClick={() => backups.stopCreating()} data-testid="backup-stop">
                {t("app.downloads.stop")}
              </Button>
            </div>
            <div className="ui-caption">{t("modpacks.backups.runsOn")}</div>
          </div>
        )}
        {s.loading && s.list.length === 0 ? (
          <div className="text-sm text-white/50">{t("modpacks.common.loading")}</div>
        ) : s.list.length === 0 ? (
          <div className="glass-inset p-4 text-center text-sm text-white/55">{t("modpacks.backups.empty")}</div>
        ) : (
          <ul className="flex flex-col gap-2" data-testid="backup-list">
            {s.list.map((b) => (
              <li key={b.id} className="glass-inset flex items-center gap-3 p-3" data-testid="backup-row" data-backup-id={b.id}>
                <div className="min-w-0 flex-1">
                  <div className="truncate font-mono text-xs text-white/90" title={b.id} data-tip-overflow>{b.id}</div>
                  <div className="text-xs text-white/50">
                    {formatSize(language, b.size_bytes)} · {dateTime(language, b.created_at)}
                  </div>
                </div>
                <Button size="sm" disabled={s.restoringId !== null} loading={s.restoringId === b.id} loadingLabel={t("modpacks.backups.restoring")} onClick={() => void backups.restore(b.id).then((restored) => restored && onClose())} data-testid="backup-restore">
                  {t("modpacks.backups.restore")}
                </Button>
                <Button size="sm" variant="danger" disabled={s.restoringId === b.id} onClick={() => void backups.remove(b.id)} data-testid="backup-delete">
                  {t("modpacks.backups.delete")}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </Modal>
  );
}
