import { useState } from "react";
import { useT } from "../../../shell/launcher-context";
import { useStore } from "../../../state/react";
import type { VersionsTab } from "../../../state/settings-screen/versions";
import { Button } from "../../../widgets/Button";
import { JobWait } from "../../../widgets/JobWait";
import { Modal } from "../../../widgets/Modal";
import { Dropdown, DropdownOption } from "../../../widgets/Dropdown";

function ReinstallDialog({ tab }: { tab: VersionsTab }) {
  const t = useT();
  const s = useStore(tab.state);
  const [open, setOpen] = useState(false);
  const d = s.reinstall;
  if (!d) return null;
  const close = () => tab.closeDialogs();
  return (
    <Modal
      open
      title={t("settings.versions.manage.reinstallTitle", { version: d.row.id })}
      subtitle={t("settings.versions.manage.reinstallHint", { gameVersion: d.gameVersion })}
      onClose={close}
      closeLabel={t("common.close")}
      footer={
        <>
          <Button variant="ghost" onClick={close}>
            {t("common.cancel")}
          </Button>
          <Button variant="primary" disabled={s.installingId === d.row.id} onClick={() => void tab.confirmReinstall()} data-testid="reinstall-confirm">
            {t("settings.versions.manage.reinstallConfirm")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-1 pb-40" data-testid="reinstall-dialog">
        <span className="ui-caption text-xs text-white/60">{t("settings.versions.manage.loaderVersionLabel")}</span>
        <Dropdown label={d.loadingBuilds ? t("common.loading") : d.chosen || t("modpacks.common.select")} open={open} setOpen={setOpen} testId="reinstall-build" buttonClass="font-semibold">
          {d.builds.map((b) => (
            <DropdownOption
              key={b.version}
              selected={b.version === d.chosen}
              onClick={() => tab.chooseBuild(b.version)}
              testId="reinstall-build-option"
            >
              {b.version}
            </DropdownOption>
          ))}
        </Dropdown>
      </div>
    </Modal>
  );
}

function DeleteDialogs({ tab }: { tab: VersionsTab }) {
  const t = useT();
  const s = useStore(tab.state);
  const close = () => tab.closeDialogs();
  if (s.deleteConfirm) {
    const d = s.deleteConfirm;
    return (
      <Modal
        open
        title={t("settings.versions.delete.title", { version: d.row.id })}
        onClose={close}
        closeLabel={t("common.close")}
        footer={
          <>
            <Button variant="ghost" onClick={close}>
              {t("common.cancel")}
            </Button>
            <Button variant="danger" disabled={s.deletingId === d.row.id} onClick={() => void tab.confirmDelete()} data-testid="delete-confirm">
              {t("common.delete")}
            </Button>
          </>
        }
      >
        <p className="text-sm text-white/80">{t("settings.versions.delete.simplePrompt", { version: d.row.id })}</p>
        <JobWait jobId={s.deletingId === d.row.id ? s.deletingJob : null} className="mt-3" />
      </Modal>
    );
  }
  if (s.deleteChoice) {
    const { row, details } = s.deleteChoice;
    return (
      <Modal
        open
        title={t("settings.versions.delete.title", { version: row.id })}
        subtitle={t("settings.versions.delete.choicePrompt", { version: row.id })}
        onClose={close}
        closeLabel={t("common.close")}
        footer={
          <Button variant="ghost" onClick={close}>
            {t("common.cancel")}
          </Button>
        }
      >
        <div className="flex flex-col gap-2" data-testid="delete-choice">
          <Button onClick={() => void tab.chooseDelete("game")}>{t("settings.versions.delete.gameOnly", { gameVersion: details.gameVersion })}</Button>
          <Button onClick={() => void tab.chooseDelete("loader")}>{t("settings.versions.delete.loaderOnly", { loaderSuffix: tab.loaderSuffix(details) })}</Button>
          <Button variant="danger" onClick={() => void tab.chooseDelete("all")}>
            {t("settings.versions.delete.all")}
          </Button>
        </div>
      </Modal>
    );
  }
  return null;
}

function RepairDialog({ tab }: { tab: VersionsTab }) {
  const t = useT();
  const s = useStore(tab.state);
  const d = s.repair;
  if (!d) return null;
  const close = () => tab.closeDialogs();
  return (
    <Modal
      open
      title={d.row.id}
      onClose={close}
      closeLabel={t("common.close")}
      footer={
        <>
          <Button variant="ghost" onClick={close}>
            {t("common.cancel")}
          </Button>
          <Button variant="primary" onClick={() => void tab.confirmRepair()} data-testid="repair-confirm">
            {t("settings.versions.verify.rewriteButton")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-3" data-testid="repair-dialog">
        <p className="text-sm text-white/80">
          {t("settings.versions.verify.promptText", {
            version: d.row.id,
            missing: d.result.missing_files,
            corrupted: d.result.corrupted_files,
            checked: d.result.checked_files,
          })}
        </p>
        <label className="flex items-center gap-2 text-sm text-white/70">
          <input type="checkbox" className="accent-checkbox" checked={s.skipRepairPrompt} onChange={(e) => tab.setSkipRepairPrompt(e.target.checked)} />
          {t("settings.versions.verify.skipPrompt")}
        </label>
      </div>
    </Modal>
  );
}

export function VersionDialogs({ tab }: { tab: VersionsTab }) {
  return (
    <>
      <ReinstallDialog tab={tab} />
      <DeleteDialogs tab={tab} />
      <RepairDialog tab={tab} />
    </>
  );
}
