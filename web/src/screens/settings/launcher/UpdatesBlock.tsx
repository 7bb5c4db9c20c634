import type { MouseEvent } from "react";
import type { Settings } from "../../../bridge/records";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { useStore } from "../../../state/react";
import type { SettingsPatch } from "../../../state/settings-record";
import type { UpdateState } from "../../../state/updates/updates";
import { Button } from "../../../widgets/Button";
import { MessageLines } from "../../../widgets/MessageLines";
import { SettingsCard, SettingsToggle } from "../../../widgets/SettingsWidgets";
import { isWebAddress } from "../../../state/web-address";

const CHECK_SHOWN: UpdateState["status"][] = ["idle", "up-to-date", "error", "available", "checking"];

function statusLine(t: (key: string, values?: Record<string, unknown>) => string, s: UpdateState): string {
  switch (s.status) {
    case "checking":
      return t("settings.updates.checking");
    case "downloading":
      return t("settings.updates.downloading", { percent: s.percent ?? 0 });
    case "installing":
      return t("settings.updates.installing");
    case "available":
      return s.version ? t("settings.updates.available", { version: s.version }) : "";
    case "up-to-date":
      return t("settings.updates.upToDate");
    case "error":
      return t("settings.updates.checkFailed");
    default:
      return "";
  }
}

// The launcher tab's updates: the two switches, what the updater is doing, and its buttons.
export function UpdatesBlock({ record, save }: { record: Settings; save(patch: SettingsPatch): void }) {
  const launcher = useLauncher();
  const t = useT();
  const state = useStore(launcher.updates.state);
  const on = t("settings.common.toggle.on");
  const off = t("settings.common.toggle.off");
  const check = (e: MouseEvent) => void (e.shiftKey ? launcher.updates.preview() : launcher.updates.check());
  const systemInstalled = state.status === "available" && !state.installable;
  const openDownloadPage = () => {
    if (isWebAddress(state.downloadPage)) launcher.deps.page.openUrl(state.downloadPage).catch((error) => launcher.deps.log("Failed to open link:", error));
  };
  const percent = Math.min(100, Math.max(0, state.percent ?? 0));
  return (
    <SettingsCard title={t("settings.card.updates")} testId="launcher.updates">
      <SettingsToggle label={t("settings.updates.checkOnStart.label")} value={record.check_updates_on_start !== false} onChange={(v) => save({ check_updates_on_start: v })} yesLabel={on} noLabel={off} testId="updates.checkOnStart" />
      <SettingsToggle label={t("settings.updates.autoInstall.label")} value={record.auto_install_updates === true} onChange={(v) => save({ auto_install_updates: v })} yesLabel={on} noLabel={off} testId="updates.autoInstall" />
      <div className="flex items-center justify-between gap-4">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <span className="ui-body min-h-5 text-sm text-white/80" data-testid="update-status" data-status={state.status}>
            {statusLine(t, state)}
          </span>
          {state.status === "available" && state.failure && (
            <div className="flex min-w-0 flex-col gap-0.5" data-testid="update-failure">
              <MessageLines message={t(state.failure.key)} detail={state.failure.detail} className="text-xs text-red-300" />
              {state.refused && record.auto_install_updates === true && (
                <span className="ui-caption text-xs text-white/60" data-testid="update-refused-before">
                  {t("settings.updates.refusedBefore")}
                </span>
              )}
            </div>
          )}
          {systemInstalled && (
            <span className="ui-caption text-xs text-amber-200/80" data-testid="update-system-installed">
              {t("settings.updates.systemInstalled")}
            </span>
          )}
        </div>
        <div className="ml-auto flex shrink-0 gap-2">
          {systemInstalled ? (
            <Button size="sm" variant="primary" onClick={openDownloadPage} data-testid="update-download-page">
              {t("settings.updates.openDownloadPage")}
            </Button>
          ) : (
            state.status === "available" && (
              <Button size="sm" variant="primary" onClick={() => void launcher.updates.downloadAndInstall()} data-testid="update-install">
                {t("settings.updates.installNow")}
              </Button>
            )
          )}
          {CHECK_SHOWN.includes(state.status) && (
            <Button size="sm" disabled={state.status === "checking"} title={t("settings.updates.checkNowHint")} onClick={check} data-testid="update-check">
              {t("settings.updates.checkNow")}
            </Button>
          )}
        </div>
      </div>
      {state.status === "downloading" && state.percent !== null && (
        <div className="h-1.5 overflow-hidden rounded-full bg-white/10" data-testid="update-progress">
          <div className="h-full rounded-full bg-emerald-400 transition-[width]" style={{ width: `${percent}%` }} />
        </div>
      )}
    </SettingsCard>
  );
}
