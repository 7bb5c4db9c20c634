import { useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { JobWait } from "../../widgets/JobWait";
import { Modal } from "../../widgets/Modal";
import { useScreen } from "./screen-context";

export function UpdatesDialog({ name }: { name: string }) {
  const t = useT();
  const { detail } = useScreen();
  const d = useStore(detail.state);
  return (
    <Modal
      open={d.updatesOpen}
      title={t("modpacks.contentUpdates.modalTitle")}
      subtitle={`${name} · ${t("modpacks.contentUpdates.modalSubtitle")}`}
      onClose={() => detail.closeUpdates()}
      closeDisabled={d.applying}
      closeLabel={t("common.close")}
      widthClass="w-[min(96vw,34rem)]"
      footer={
        <>
          <Button disabled={d.applying} onClick={() => detail.closeUpdates()}>
            {t("common.close")}
          </Button>
          <Button disabled={d.applying} onClick={() => void detail.apply(false)}>
            {d.applying ? t("modpacks.contentUpdates.updating") : t("modpacks.contentUpdates.updateSelected")}
          </Button>
          <Button variant="emerald" disabled={d.applying} onClick={() => void detail.apply(true)}>
            {d.applying ? t("modpacks.contentUpdates.updating") : t("modpacks.contentUpdates.updateAll")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-2 text-sm">
        <JobWait jobId={d.applyingJob} />
        {d.offers.map((o) => (
          <label key={o.filename} className="flex cursor-pointer items-start gap-3 rounded-xl border border-white/10 p-2">
            <input type="checkbox" className="accent-checkbox" checked={d.chosen.includes(o.filename)} disabled={d.applying} onChange={() => detail.toggleChosen(o.filename)} />
            <div className="min-w-0">
              <div className="font-medium">{o.title}</div>
              <div className="truncate text-xs text-white/50" title={o.filename} data-tip-overflow>{o.filename}</div>
              <div className="text-xs text-white/60">
                {t("modpacks.contentUpdates.currentVersion")}: {o.currentVersionNumber} · {t("modpacks.contentUpdates.latestVersion")}: {o.latestVersionNumber}
              </div>
            </div>
          </label>
        ))}
        <div className="text-xs text-white/40">{t("modpacks.contentUpdates.notOnModrinth")}</div>
      </div>
    </Modal>
  );
}
