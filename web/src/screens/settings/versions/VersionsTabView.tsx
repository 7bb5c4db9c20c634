import { useEffect } from "react";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { useStore } from "../../../state/react";
import type { VersionsTab } from "../../../state/settings-screen/versions";
import type { SettingsPatch } from "../../../state/settings-record";
import { Button } from "../../../widgets/Button";
import { SettingsCard, SettingsToggle } from "../../../widgets/SettingsWidgets";
import { VersionDialogs } from "./VersionDialogs";
import { VersionFilters } from "./VersionFilters";
import { InstallLog, VersionList } from "./VersionList";

export function VersionsTabView({ tab, shown, save }: { tab: VersionsTab; shown: (id: string) => boolean; save(patch: SettingsPatch): void }) {
  const launcher = useLauncher();
  const t = useT();
  const { settings, language } = useStore(launcher.settings.state);
  const record = settings ?? launcher.settings.current();
  const loader = useStore(tab.state).loader;
  useEffect(() => {
    void tab.load();
  }, [tab, record.show_snapshots, record.show_alpha_versions, loader, language]);
  const yes = t("settings.common.yes");
  const no = t("settings.common.no");
  const toggles = [
    { id: "versions.showSnapshots", key: "show_snapshots", label: "settings.versions.showSnapshots.label" },
    { id: "versions.showAlpha", key: "show_alpha_versions", label: "settings.versions.showAlpha.label" },
    { id: "versions.forgeProxy", key: "forge_proxy_fallback", label: "settings.versions.forgeProxyFallback.label" },
  ] as const;
  const anyToggle = toggles.some((x) => shown(x.id));
  const filters = shown("versions.loaderFilter") || shown("versions.versionFilter");
  return (
    // The tab fills the screen and only its list scrolls: one scroll bar, and as many rows as fit.
    <div className="flex h-full min-h-0 flex-col gap-4" data-testid="settings-versions">
      {(anyToggle || filters) && (
        <SettingsCard title={t("settings.card.versions")}>
          {toggles
            .filter((x) => shown(x.id))
            .map((x) => (
              <SettingsToggle key={x.id} label={t(x.label)} value={record[x.key] === true} onChange={(v) => save({ [x.key]: v })} yesLabel={yes} noLabel={no} testId={x.id} />
            ))}
          {filters && <VersionFilters tab={tab} showLoader={shown("versions.loaderFilter")} showVersion={shown("versions.versionFilter")} />}
        </SettingsCard>
      )}
      {shown("versions.available") && (
        <SettingsCard fill>
          <div className="flex items-center justify-between gap-3">
            <span className="text-sm font-semibold text-white">{t("settings.versions.available.label")}</span>
            <div className="flex gap-2">
              {loader === "vanilla" && (
                <Button size="sm" onClick={() => void tab.importCustom()} data-testid="version-import">
                  {t("settings.versions.custom.importButton")}
                </Button>
              )}
              <Button size="sm" onClick={() => void tab.load("settings.versions.refreshFailed")} data-testid="version-refresh">
                {t("settings.versions.refresh")}
              </Button>
            </div>
          </div>
          <VersionList tab={tab} language={language} />
          <InstallLog tab={tab} />
        </SettingsCard>
      )}
      <VersionDialogs tab={tab} />
    </div>
  );
}
