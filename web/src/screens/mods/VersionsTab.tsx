import { memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useT } from "../../shell/launcher-context";
import { phaseKey, progressPercent } from "../../state/mods/install-outcome";
import type { VersionRow } from "../../state/mods/records";
import { gameVersionsText } from "../../state/mods/versions";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { useBrowser } from "./use-browser";

const ROW_HEIGHT = 56;
const OVERSCAN = 6;

export function ImportProgressBox() {
  const browser = useBrowser();
  const t = useT();
  const { importProgress } = useStore(browser.state);
  const phase = importProgress?.phase ?? "start";
  const key = phaseKey(phase);
  const message = importProgress?.message ? `: ${importProgress.message}` : "";
  const percent = progressPercent(importProgress?.current, importProgress?.total);
  return (
    <div className="glass-inset flex flex-col gap-2 p-3" data-testid="mods-import-progress" data-phase={phase}>
      <div className="flex items-center justify-between gap-3">
        <div className="min-w-0">
          <div className="font-semibold text-white">{t("mods.modpackImport.title")}</div>
          <div className="ui-meta truncate" data-testid="mods-import-phase">
            {(key ? t(key) : phase) + message}
          </div>
        </div>
        <Button size="sm" variant="danger" onClick={() => browser.installs.cancelImport()} data-testid="mods-import-cancel">
          {t("common.cancel")}
        </Button>
      </div>
      <div className="h-1.5 overflow-hidden rounded-full bg-white/10">
        <div className="accent-bg h-full rounded-full transition-all" style={{ width: `${percent}%` }} data-testid="mods-import-bar" data-percent={percent} />
      </div>
    </div>
  );
}

interface RowProps {
  row: VersionRow;
  top: number;
  installed: boolean;
  gameVersion: string;
  blocked: boolean;
  onDownload(row: VersionRow): void;
}

// Rows take what they show as props, so scrolling renders only the rows that come into view.
const Row = memo(function Row({ row, top, installed, gameVersion, blocked, onDownload }: RowProps) {
  const t = useT();
  return (
    <div className="absolute left-0 right-0 flex items-center gap-3 border-b border-white/5 px-2" style={{ top, height: ROW_HEIGHT }} data-testid="mods-version-row" data-id={row.id}>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-semibold text-white" title={row.version_number} data-tip-overflow>{row.version_number}</span>
          {installed && <span className="shrink-0 rounded-md bg-emerald-500/20 px-1.5 py-0.5 text-[10px] font-semibold text-emerald-200">{t("mods.installed")}</span>}
        </div>
        <div className="ui-caption flex items-center gap-2 truncate">
          <span className="truncate" title={gameVersionsText(row, gameVersion)} data-tip-overflow>{gameVersionsText(row, gameVersion)}</span>
          {row.loaders.map((l) => (
            <span key={l} className="glass-chip shrink-0 px-1.5 py-0.5 text-[10px]">
              {l}
            </span>
          ))}
        </div>
      </div>
      <Button size="sm" variant="secondary" disabled={row.filename === "" || blocked} onClick={() => onDownload(row)} data-testid="mods-version-download">
        {t("mods.download")}
      </Button>
    </div>
  );
});

// Only the rows in view (and a few around them) are in the page, so long lists scroll smoothly.
function VirtualRows({ rows }: { rows: VersionRow[] }) {
  const browser = useBrowser();
  const { type, installedNames, gameVersion, importBusy, detail } = useStore(browser.state);
  const project = detail.project;
  const key = detail.key;
  const onDownload = useCallback((row: VersionRow) => project && key && void browser.installs.install({ key, title: project.title }, row), [browser, project, key]);
  const box = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 480 });
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setView({ top: el.scrollTop, height: el.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    el.addEventListener("scroll", measure, { passive: true });
    return () => {
      observer.disconnect();
      el.removeEventListener("scroll", measure);
    };
  }, []);
  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(rows.length, Math.ceil((view.top + view.height) / ROW_HEIGHT) + OVERSCAN);
  return (
    <div ref={box} className="min-h-0 flex-1 overflow-y-auto" data-testid="mods-versions-scroll">
      <div className="relative" style={{ height: rows.length * ROW_HEIGHT }}>
        {rows.slice(first, last).map((row, i) => (
          <Row
            key={`${row.id}-${first + i}`}
            row={row}
            top={(first + i) * ROW_HEIGHT}
            installed={type !== "modpack" && row.filename !== "" && installedNames.has(row.filename)}
            gameVersion={gameVersion}
            blocked={importBusy}
            onDownload={onDownload}
          />
        ))}
      </div>
    </div>
  );
}

export function VersionsTab() {
  const browser = useBrowser();
  const t = useT();
  const s = useStore(browser.state);
  const rows = useMemo(() => browser.rows(s), [browser, s.versions, s.type, s.gameVersion, s.loader]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2" data-testid="mods-versions">
      {s.type === "modpack" && s.importBusy && <ImportProgressBox />}
      {s.versionsLoading ? (
        <div className="ui-meta p-3">{t("mods.versionsLoading")}</div>
      ) : rows.length === 0 ? (
        <div className="ui-meta p-3" data-testid="mods-no-versions">
          {t("mods.noAvailableVersions")}
        </div>
      ) : (
        <VirtualRows rows={rows} />
      )}
    </div>
  );
}
