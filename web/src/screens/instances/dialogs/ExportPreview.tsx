// What the archive will hold, as the last preview answered.
import type { PreviewResult } from "../../../bridge/records";
import { formatSize } from "../../../i18n";
import { PREVIEW_LIST_LIMIT } from "../../../state/instance-dialogs/export-dialog";
import { useT } from "../../../shell/launcher-context";
import { CutText } from "../../../widgets/CutText";

export function ExportPreview({ preview, format, language }: { preview: PreviewResult; format: "mrpack" | "zip"; language: string }) {
  const t = useT();
  const files = Array.isArray(preview.files) ? preview.files : [];
  const shown = files.slice(0, PREVIEW_LIST_LIMIT);
  // An archive that would hold nothing has no size or counts to show: one line says so.
  if (files.length === 0) {
    return (
      <div className="text-xs text-white/50" data-testid="export-preview">
        {t("modpacks.exportModal.nothingIncluded")}
      </div>
    );
  }
  return (
    <div className="flex flex-col gap-2" data-testid="export-preview">
      <div className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-white/70">
        {format === "mrpack" && preview.resolved_count > 0 && <span>{t("modpacks.exportModal.linkedMods", { count: preview.resolved_count })}</span>}
        {preview.override_count > 0 && <span>{t("modpacks.exportModal.overrideFiles", { count: preview.override_count })}</span>}
        <span>
          {t("modpacks.exportModal.packSize")} <b className="text-white">{formatSize(language, preview.total_bytes)}</b>
        </span>
        {format === "mrpack" && preview.download_bytes > 0 && (
          <span>
            {t("modpacks.exportModal.downloadSize")} <b className="text-white">{formatSize(language, preview.download_bytes)}</b>
          </span>
        )}
      </div>
      <ul className="flex max-h-40 flex-col gap-0.5 overflow-y-auto font-mono text-[11px] text-white/70" data-testid="export-preview-files">
        {shown.map((f) => (
          <li key={f.path} className="flex items-center gap-2">
            {f.source === "modrinth" && <span className="rounded bg-emerald-500/25 px-1 text-[9px] font-bold text-emerald-100">CDN</span>}
            <CutText text={f.path} className="flex-1" />
            <span className="shrink-0 text-white/40">{formatSize(language, f.size, "bytes")}</span>
          </li>
        ))}
        {files.length > shown.length && <li data-testid="export-preview-more">… +{files.length - shown.length}</li>}
      </ul>
    </div>
  );
}
