import { useT } from "../../../shell/launcher-context";
import { STANDARD_MAJORS } from "../../../state/java-settings";
import { Button } from "../../../widgets/Button";
import { Modal } from "../../../widgets/Modal";

export type RuntimeMode = "verify" | "reinstall";

export interface RuntimeDialogProps {
  mode: RuntimeMode;
  chosen: number[];
  installed: number[];
  onChange(chosen: number[]): void;
  onConfirm(): void;
  onClose(): void;
}

// The choice of Mojang runtimes to check or reinstall.
export function RuntimeDialog({ mode, chosen, installed, onChange, onConfirm, onClose }: RuntimeDialogProps) {
  const t = useT();
  const verify = mode === "verify";
  const toggle = (major: number) =>
    onChange(chosen.includes(major) ? chosen.filter((m) => m !== major) : [...chosen, major].sort((a, b) => a - b));
  return (
    <Modal
      open
      title={t(verify ? "javaSettings.manageDialog.verifyTitle" : "javaSettings.manageDialog.reinstallTitle")}
      subtitle={t(verify ? "javaSettings.manageDialog.verifyHint" : "javaSettings.manageDialog.reinstallHint")}
      onClose={onClose}
      closeLabel={t("common.close")}
      footer={
        <>
          <Button variant="ghost" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button variant="primary" disabled={chosen.length === 0} onClick={onConfirm} data-testid="runtime-confirm">
            {t(verify ? "javaSettings.manageDialog.verifyConfirm" : "javaSettings.manageDialog.reinstallConfirm")}
          </Button>
        </>
      }
    >
      <div className="flex flex-col gap-2" data-testid="runtime-dialog">
        {STANDARD_MAJORS.map((major) => (
          <label key={major} className="glass-inset flex cursor-pointer items-center justify-between gap-3 px-3 py-2 text-sm">
            <span className="flex items-center gap-2">
              <input type="checkbox" className="accent-checkbox" checked={chosen.includes(major)} onChange={() => toggle(major)} data-testid={`runtime-major-${major}`} />
              Java {major}
            </span>
            <span className={installed.includes(major) ? "text-emerald-300" : "text-white/45"}>
              {t(installed.includes(major) ? "javaSettings.manageDialog.installed" : "javaSettings.manageDialog.notInstalled")}
            </span>
          </label>
        ))}
        <div className="flex gap-2 pt-1">
          <Button size="sm" onClick={() => onChange([...STANDARD_MAJORS])}>
            {t("javaSettings.manageDialog.selectAll")}
          </Button>
          <Button size="sm" onClick={() => onChange([])}>
            {t("javaSettings.manageDialog.selectNone")}
          </Button>
        </div>
      </div>
    </Modal>
  );
}
