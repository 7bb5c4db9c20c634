import { localeTag } from "../../../i18n";
import { useT } from "../../../shell/launcher-context";
import { useStore } from "../../../state/react";
import { isInstalled, type VersionRow } from "../../../state/settings-screen/version-rows";
import type { VersionsTab } from "../../../state/settings-screen/versions";
import { Button } from "../../../widgets/Button";
import { JobWait } from "../../../widgets/JobWait";

function releaseText(time: string, language: string): string {
  if (!time) return "—";
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? "—" : date.toLocaleString(localeTag(language));
}

function Row({ tab, row, language }: { tab: VersionsTab; row: VersionRow; language: string }) {
  const t = useT();
  const s = useStore(tab.state);
  const installed = isInstalled(row, s.installed);
  const installing = s.installingId === row.id;
  const deleting = s.deletingId === row.id;
  const checking = s.checkingId === row.id;
  const progress = s.progress[row.id];
  return (
    <div className="flex items-center gap-3 rounded-xl px-3 py-2 hover:bg-white/5" data-testid="version-row" data-version={row.id}>
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="truncate text-sm font-semibold text-white" title={row.id} data-tip-overflow>{row.id}</span>
          <span className="glass-chip px-2 py-0.5 text-[11px]">{t(`settings.versions.loader.${row.loader}`)}</span>
          <span className="glass-chip px-2 py-0.5 text-[11px] text-white/60">{row.version_type}</span>
          {installed && <span className="rounded-full bg-emerald-500/20 px-2 py-0.5 text-[11px] text-emerald-200">{t("settings.versions.installedBadge")}</span>}
        </div>
        <div className="ui-caption text-xs text-white/40">{releaseText(row.release_time, language)}</div>
        {/* The confirmation, while it is open, shows the removal's wait in its place. */}
        <JobWait jobId={deleting && s.deleteConfirm === null ? s.deletingJob : null} className="mt-1" />
      </div>
      {progress && progress.total > 0 && (
        <div className="flex w-28 items-center gap-2" data-testid="version-progress">
          <div className="h-1.5 flex-1 overflow-hidden rounded-full bg-white/10">
            <div className="accent-bg h-full" style={{ width: `${Math.min(100, Math.max(0, progress.percent))}%` }} />
          </div>
          <span className="text-xs text-white/60">{Math.round(progress.percent)}%</span>
        </div>
      )}
      <div className="flex shrink-0 gap-2">
        <Button size="sm" variant={installed ? "secondary" : "primary"} disabled={installing || deleting} onClick={() => void (installed ? tab.reinstall(row) : tab.install(row))} data-testid="version-install">
          {installing ? t("settings.versions.action.installing") : installed ? t("settings.versions.action.reinstall") : t("settings.versions.action.install")}
        </Button>
        {installed && (
          <>
            <Button size="sm" disabled={checking || installing || deleting} onClick={() => void tab.check(row)} data-testid="version-check">
              {checking ? t("settings.versions.verify.checking") : t("settings.versions.verify.button")}
            </Button>
            <Button size="sm" variant="danger" disabled={installing || deleting} onClick={() => void tab.askDelete(row)} data-testid="version-delete">
              {deleting ? t("settings.versions.action.deleting") : t("settings.versions.action.delete")}
            </Button>
          </>
        )}
      </div>
    </div>
  );
}

export function VersionList({ tab, language }: { tab: VersionsTab; language: string }) {
  const t = useT();
  const s = useStore(tab.state);
  const rows = (s.rows ?? []).filter((r) => s.versionFilter === null || r.id === s.versionFilter);
  return (
    <div className="glass-inset min-h-40 flex-1 overflow-y-auto p-1" data-testid="version-list">
      {s.loading ? (
        <div className="p-4 text-sm text-white/60">{t("settings.versions.loading")}</div>
      ) : rows.length === 0 ? (
        <div className="p-4 text-sm text-white/60">{t("settings.versions.noneFound")}</div>
      ) : (
        rows.map((row) => <Row key={`${row.loader}:${row.id}`} tab={tab} row={row} language={language} />)
      )}
    </div>
  );
}

export function InstallLog({ tab }: { tab: VersionsTab }) {
  const t = useT();
  const s = useStore(tab.state);
  if (!s.installingId) return null;
  return (
    <div className="flex flex-col gap-2" data-testid="install-log">
      <div className="text-sm font-semibold text-white/80">{t("settings.versions.installLog", { version: s.installingId })}</div>
      <div
        className="max-h-48 overflow-y-auto rounded-xl bg-black/60 p-3 font-mono text-xs text-white/80"
        ref={(el) => {
          if (el) el.scrollTop = el.scrollHeight;
        }}
      >
        {s.log.length === 0 ? (
          <div className="text-white/40">{t("settings.versions.installLogWaiting")}</div>
        ) : (
          s.log.map((l, i) => (
            <div key={i} className={l.source === "stderr" ? "text-red-300" : undefined}>
              {l.line}
            </div>
          ))
        )}
      </div>
    </div>
  );
}
