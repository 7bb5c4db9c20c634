// The export dialog: choose the files, see what the archive will hold, write it.
import { useEffect } from "react";
import { FolderOpen, RefreshCw, X } from "lucide-react";
import { formatSize } from "../../../i18n";
import { filterTree, quickSelectNodes, selectedSummary, nodeState } from "../../../state/instance-dialogs/export-tree";
import { SKIPPED_LIST_LIMIT } from "../../../state/instance-dialogs/export-dialog";
import { useStore } from "../../../state/react";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { Button } from "../../../widgets/Button";
import { JobWaitLine, useJobWait } from "../../../widgets/JobWait";
import { Modal } from "../../../widgets/Modal";
import { TextInput } from "../../../widgets/TextInput";
import { ExportPreview } from "./ExportPreview";
import { ExportTree } from "./ExportTree";

export function ExportDialog({ profileId, onClose }: { profileId: string; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const dialog = launcher.instanceDialogs.export;
  const s = useStore(dialog.state);
  const { language } = useStore(launcher.settings.state);
  useEffect(() => {
    void dialog.open(profileId);
    return () => dialog.detach();
  }, [dialog, profileId]);
  const close = () => {
    if (dialog.close()) onClose();
  };
  const tree = s.tree ?? [];
  const shown = filterTree(tree, s.search);
  const summary = selectedSummary(tree, s.selection);
  const busy = s.exporting;
  const waiting = useJobWait(s.exportJob);
  const progress = s.progress;
  const percent = progress && progress.total_bytes > 0 ? Math.min(100, Math.round((progress.bytes_written / progress.total_bytes) * 100)) : null;
  const counts = s.finished
    ? [
        s.finished.resolvedCount > 0 ? t("modpacks.exportModal.linkedMods", { count: s.finished.resolvedCount }) : "",
        s.finished.overrideCount > 0 ? t("modpacks.exportModal.overrideFiles", { count: s.finished.overrideCount }) : "",
      ].filter(Boolean)
    : [];
  const formatButton = (format: "mrpack" | "zip", label: string) => (
    <button
      type="button"
      disabled={busy}
      aria-pressed={s.format === format}
      className={`relative z-10 rounded-full px-4 py-1 text-xs font-semibold ${s.format === format ? "text-white" : "text-white/60"}`}
      onClick={() => dialog.setFormat(format)}
      data-testid={`export-format-${format}`}
    >
      {label}
    </button>
  );
  const footer = (
    <div className="flex w-full items-end gap-3">
      <div className="min-w-0 flex-1">
        {/* A wait takes the progress's place until the export can go on. */}
        <JobWaitLine jobId={s.exportJob} waiting={waiting} />
        {busy && !waiting && progress && (
          <div className="flex flex-col gap-1 text-xs" data-testid="export-progress">
            <div className="flex justify-between gap-2 text-white/70">
              <span className="truncate" title={progress.current_file || t("modpacks.exportModal.exporting")} data-tip-overflow>{progress.current_file || t("modpacks.exportModal.exporting")}</span>
              {s.speed !== null && (
                <span className="shrink-0">
                  {formatSize(language, s.speed)}
                  {t("modpacks.export.perSecond")}
                </span>
              )}
            </div>
            <div className="h-1.5 overflow-hidden rounded-full bg-white/10">
              <div className="h-full rounded-full transition-[width]" style={{ width: `${percent ?? 8}%`, background: "var(--accent-color)" }} />
            </div>
            <div className="text-white/50">
              {formatSize(language, progress.bytes_written)} / {formatSize(language, progress.total_bytes)}
              {percent !== null && ` · ${percent}%`}
            </div>
          </div>
        )}
        {s.finished && (
          <div className="flex flex-col gap-1 rounded-xl border border-emerald-400/30 bg-emerald-500/10 px-3 py-2 text-xs" data-testid="export-finished">
            <div className="flex items-center gap-2">
              <span className="shrink-0 font-semibold text-emerald-100">{[t("modpacks.exportModal.done"), ...counts].join(" · ")}</span>
              <Button size="sm" className="shrink-0" onClick={() => void dialog.revealResult()}>
                <FolderOpen className="h-3.5 w-3.5" />
                {t("modpacks.exportModal.openFolder")}
              </Button>
              <span className="min-w-0 truncate font-mono text-white/70" title={s.finished.path} data-tip-overflow>{s.finished.path}</span>
            </div>
            {s.finished.skipped.length > 0 && (
              <div className="text-amber-100/80" data-testid="export-skipped">
                ({s.finished.skipped.length}) {s.finished.skipped.slice(0, SKIPPED_LIST_LIMIT).join(", ")}
                {s.finished.skipped.length > SKIPPED_LIST_LIMIT && ` … +${s.finished.skipped.length - SKIPPED_LIST_LIMIT}`}
              </div>
            )}
          </div>
        )}
      </div>
      <Button disabled={busy} onClick={close}>
        {t("common.close")}
      </Button>
      <Button disabled={busy || !s.tree} loading={s.previewing} loadingLabel={t("modpacks.exportModal.previewing")} onClick={() => void dialog.preview(false)} data-testid="export-preview-button">
        {t("modpacks.exportModal.preview")}
      </Button>
      <Button variant="primary" disabled={!s.tree} loading={busy} loadingLabel={t("modpacks.exportModal.exporting")} onClick={() => void dialog.exportBuild()} data-testid="export-start">
        {t("modpacks.exportModal.export")}
      </Button>
    </div>
  );
  return (
    <Modal open footer={footer} title={t("modpacks.exportModal.title")} subtitle={launcher.instances.state.get().list.find((e) => e.id === profileId)?.name} onClose={close} closeDisabled={busy} closeLabel={t("common.close")} widthClass="w-[min(96vw,64rem)]">
      <div className="grid grid-cols-[minmax(0,1.25fr)_minmax(0,1fr)] gap-4" data-testid="export-dialog">
        <section className="flex min-h-0 flex-col gap-2">
          <div className="flex items-center justify-between gap-2">
            <div>
              <div className="text-sm font-semibold">{t("modpacks.exportModal.buildFiles")}</div>
              <div className="text-xs text-white/50" data-testid="export-summary">
                {t("modpacks.exportModal.selectedSummary", { count: summary.count, size: formatSize(language, summary.size, "bytes") })}
              </div>
            </div>
            <div className="flex gap-1">
              <Button size="sm" variant="ghost" disabled={busy || !s.tree} onClick={() => dialog.preset("full")}>
                {t("modpacks.exportModal.selectAll")}
              </Button>
              <Button size="sm" variant="ghost" disabled={busy} onClick={() => dialog.clearAll()} data-testid="export-clear">
                {t("modpacks.exportModal.clearAll")}
              </Button>
              <Button size="sm" disabled={busy || s.loadingTree} onClick={() => void dialog.loadTree()} title={t("modpacks.exportModal.refresh")} aria-label={t("modpacks.exportModal.refresh")}>
                <RefreshCw className={`h-3.5 w-3.5 ${s.loadingTree ? "animate-spin" : ""}`} />
              </Button>
            </div>
          </div>
          <TextInput value={s.search} placeholder={t("modpacks.exportModal.searchPlaceholder")} onChange={(e) => dialog.setSearch(e.target.value)} data-testid="export-search" />
          <div className="glass-inset h-72 overflow-y-auto p-1">
            {s.loadingTree ? (
              <div className="p-3 text-sm text-white/50">{t("modpacks.exportModal.scanning")}</div>
            ) : !s.tree ? (
              <div className="p-3 text-sm text-white/50">{t("modpacks.exportModal.noData")}</div>
            ) : tree.length === 0 ? (
              <div className="p-3 text-sm text-white/50">{t("modpacks.exportModal.emptyFolder")}</div>
            ) : shown.length === 0 ? (
              <div className="p-3 text-sm text-white/50">{t("modpacks.exportModal.noSearchResults")}</div>
            ) : (
              <ExportTree
                nodes={shown}
                selection={s.selection}
                expanded={s.expanded}
                searching={s.search.trim() !== ""}
                disabled={busy}
                language={language}
                onTick={(node, on) => dialog.tickNode(node, on)}
                onToggle={(path) => dialog.toggleExpanded(path)}
              />
            )}
          </div>
        </section>
        <section className="flex min-h-0 flex-col gap-3">
          <div className="flex flex-col gap-1.5">
            <div className="text-xs text-white/55">{t("modpacks.exportModal.format")}</div>
            <div className="glass-control relative grid w-fit grid-cols-2 rounded-full p-0.5">
              <span className="absolute bottom-0.5 top-0.5 left-0.5 w-[calc(50%-2px)] rounded-full transition-transform duration-200" style={{ background: "var(--accent-color)", transform: s.format === "zip" ? "translateX(100%)" : "none" }} />
              {formatButton("mrpack", "MRPack")}
              {formatButton("zip", "ZIP")}
            </div>
            <div className="text-[11px] leading-snug text-white/50">{t(s.format === "mrpack" ? "modpacks.exportModal.mrpackHint" : "modpacks.exportModal.zipHint")}</div>
          </div>
          <div className="flex flex-col gap-1.5">
            <div className="text-xs text-white/55">{t("modpacks.exportModal.presets")}</div>
            <div className="flex flex-wrap gap-1">
              {(["recommended", "minimal", "full"] as const).map((p) => (
                <Button key={p} size="sm" disabled={busy || !s.tree} onClick={() => dialog.preset(p)} data-testid={`export-preset-${p}`}>
                  {t(`modpacks.exportModal.preset${p[0].toUpperCase()}${p.slice(1)}`)}
                </Button>
              ))}
            </div>
            <div className="text-xs text-white/55">{t("modpacks.exportModal.quickFolders")}</div>
            <div className="flex flex-wrap gap-1">
              {quickSelectNodes(tree).map((node) => {
                const state = nodeState(s.selection, node);
                return (
                  <button
                    key={node.path}
                    type="button"
                    disabled={busy}
                    onClick={() => dialog.toggleChip(node)}
                    data-testid="export-chip"
                    data-state={state}
                    className="rounded-full border border-white/15 px-2.5 py-0.5 text-xs text-white/85 disabled:opacity-50"
                    style={{ background: state === "all" ? "var(--accent-color)" : state === "some" ? "color-mix(in srgb, var(--accent-color) 35%, transparent)" : undefined }}
                  >
                    {node.name}
                  </button>
                );
              })}
            </div>
          </div>
          <label className="flex flex-col gap-1">
            <span className="text-xs text-white/55">{t("modpacks.exportModal.ignorePatterns")}</span>
            <span className="relative">
              <textarea
                className="glass-control h-20 w-full resize-none px-3 py-2 pr-8 font-mono text-[11px] text-white outline-none"
                value={s.ignores}
                disabled={busy}
                onChange={(e) => dialog.setIgnores(e.target.value)}
                data-testid="export-ignores"
              />
              {s.ignores && !busy && (
                <button type="button" className="absolute right-2 top-2 text-white/50 hover:text-white" aria-label={t("common.clear")} title={t("common.clear")} onClick={() => dialog.setIgnores("")}>
                  <X className="h-3.5 w-3.5" />
                </button>
              )}
            </span>
            <span className="text-[11px] text-white/45">{t("modpacks.exportModal.ignoreHint")}</span>
          </label>
          <div className="glass-inset flex flex-col gap-2 p-3">
            <div className="text-xs font-semibold text-white/70">{t("modpacks.exportModal.finalContents")}</div>
            {s.preview ? <ExportPreview preview={s.preview} format={s.format} language={language} /> : <div className="text-xs text-white/45">—</div>}
          </div>
        </section>
      </div>
    </Modal>
  );
}
