import { useEffect, useState } from "react";
import { Upload } from "lucide-react";
import { formatSize } from "../../i18n";
import { useLauncher, useT } from "../../shell/launcher-context";
import { LAUNCHER_KINDS, sortedResults, type ResultSort } from "../../state/instances-screen/import";
import { localeTag } from "../../i18n";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { TextInput } from "../../widgets/TextInput";
import { Dropdown, DropdownOption } from "../../widgets/Dropdown";
import { useScreen } from "./screen-context";
import { useFileDrop } from "./use-file-drop";

const KIND_LABELS: Record<string, string> = { multi_m_c: "MultiMC", prism_launcher: "PrismLauncher", a_t_launcher: "ATLauncher", g_d_launcher: "GDLauncher", curse_forge: "CurseForge" };
const SORTS: Record<ResultSort, string> = { name: "modpacks.externalImport.sortName", date: "modpacks.externalImport.sortDate", size: "modpacks.externalImport.sortSize" };

function progressText(t: (k: string, v?: Record<string, unknown>) => string, p: { phase: string; current?: number | null; total?: number | null; message?: string | null } | null): string {
  if (p?.phase === "start") return t("modpacks.import.progress.preparing");
  if (p?.phase === "overrides") return t("modpacks.import.progress.extractingOverrides");
  if (p?.phase === "files" && (p.total ?? 0) > 0) return t("modpacks.import.progress.downloading", { current: p.current ?? 0, total: p.total, msg: p.message ? ` — ${p.message}` : "" });
  return t("modpacks.import.progress.importing");
}

export function ImportView() {
  const launcher = useLauncher();
  const t = useT();
  const { language } = useStore(launcher.settings.state);
  const { screen, importer } = useScreen();
  const s = useStore(importer.state);
  const [kindOpen, setKindOpen] = useState(false);
  const [sortOpen, setSortOpen] = useState(false);
  useFileDrop(true, (event) => event.type === "drop" && importer.dropped(event.paths));
  // Each opening asks for the chosen launcher's usual folder again while the path is blank: it
  // may exist by now.
  useEffect(() => void importer.fillDefaultPath(), [importer]);
  const p = s.progress;
  const percent = p && (p.total ?? 0) > 0 && typeof p.current === "number" ? Math.round((p.current / p.total!) * 100) : null;
  const kindLabel = (k: string) => (k === "auto" ? t("modpacks.externalImport.auto") : KIND_LABELS[k] ?? k);
  const results = sortedResults(s.results, s.resultSearch, s.sort, localeTag(language));
  const busy = s.scanning || s.externalImporting;
  return (
    <div className="flex h-full min-h-0 flex-col gap-4 overflow-y-auto pb-4" data-testid="import-view" data-no-drag>
      <div className="glass-panel flex flex-col items-center gap-3 rounded-3xl border-2 border-dashed border-white/15 p-6 text-center" data-testid="mrpack-dropzone">
        <Upload className="h-8 w-8 text-white/60" />
        <div className="font-semibold">{t("modpacks.import.dropzone.title")}</div>
        <div className="max-w-lg text-xs text-white/60">{t("modpacks.import.dropzone.hint")}</div>
        <Button variant="emerald" disabled={s.importing} onClick={() => void importer.importMrpack()} data-testid="choose-mrpack">
          {t("modpacks.import.chooseFile")}
        </Button>
        {s.importing && (
          <div className="w-full max-w-md rounded-xl bg-black/30 p-3 text-left text-xs" data-testid="mrpack-progress">
            <div className="flex items-center justify-between gap-2">
              <span>{progressText(t, p)}</span>
              <Button size="sm" variant="ghost" onClick={() => importer.cancelMrpack()}>
                {t("common.cancel")}
              </Button>
            </div>
            {percent !== null && (
              <div className="mt-2 h-1.5 rounded-full bg-white/10">
                <div className="h-full rounded-full bg-emerald-400" style={{ width: `${percent}%` }} />
              </div>
            )}
          </div>
        )}
      </div>
      <div className="glass-panel flex flex-col gap-3 rounded-3xl p-5">
        <div className="font-semibold">{t("modpacks.externalImport.title")}</div>
        <div className="text-xs text-white/60">{t("modpacks.externalImport.hint")}</div>
        <div className="grid grid-cols-[12rem_1fr_auto_auto] items-end gap-2 text-sm">
          <div className="flex flex-col gap-1">
            <span className="text-xs text-white/60">{t("modpacks.externalImport.launcher")}</span>
            <Dropdown label={kindLabel(s.kind)} open={kindOpen} setOpen={setKindOpen} testId="external-kind">
              {LAUNCHER_KINDS.map((k) => (
                <DropdownOption
                  key={k}
                  selected={k === s.kind}
                  onClick={() => importer.setKind(k)}
                >
                  {kindLabel(k)}
                </DropdownOption>
              ))}
            </Dropdown>
          </div>
          <label className="flex flex-col gap-1">
            <span className="text-xs text-white/60">{t("modpacks.externalImport.path")}</span>
            <TextInput value={s.path} placeholder={t("modpacks.externalImport.pathPlaceholder")} onChange={(e) => importer.setPath(e.target.value)} data-testid="external-path" />
          </label>
          <Button disabled={busy} onClick={() => void importer.browse()}>
            {t("common.browse")}
          </Button>
          <Button variant="sky" disabled={busy} onClick={() => void importer.scan()} data-testid="external-scan">
            {s.scanning ? t("modpacks.externalImport.scanning") : t("modpacks.externalImport.scan")}
          </Button>
        </div>
        {s.message && <div className="text-xs text-amber-300" data-testid="external-message">{s.message}</div>}
        {s.externalImporting && (
          <div className="rounded-xl bg-black/30 p-3 text-xs">
            {s.externalProgress?.phase === "copy" ? t("modpacks.externalImport.copying") : t("modpacks.externalImport.importing")}
            <div className="mt-2 h-1.5 rounded-full bg-white/10">
              <div className="h-full w-1/2 rounded-full bg-sky-400" />
            </div>
          </div>
        )}
        {s.results.length > 0 && (
          <>
            <div className="flex gap-2">
              <div className="flex-1">
                <TextInput value={s.resultSearch} placeholder={t("common.search")} onChange={(e) => importer.state.update({ resultSearch: e.target.value })} />
              </div>
              <div className="w-44">
                <Dropdown label={`${t("modpacks.externalImport.sort")}: ${t(SORTS[s.sort])}`} open={sortOpen} setOpen={setSortOpen}>
                  {(Object.keys(SORTS) as ResultSort[]).map((k) => (
                    <DropdownOption
                      key={k}
                      selected={k === s.sort}
                      onClick={() => importer.state.update({ sort: k })}
                    >
                      {t(SORTS[k])}
                    </DropdownOption>
                  ))}
                </Dropdown>
              </div>
            </div>
            <div className="flex flex-col gap-2" data-testid="external-results">
              {results.map((r) => (
                <div key={r.id || r.path} className="flex items-center gap-3 rounded-2xl border border-white/10 bg-black/25 p-3">
                  <img src={r.icon_data_uri || r.icon_path || "/launcher-assets/modpack_icon.png"} alt="" className="h-10 w-10 rounded-lg object-cover" />
                  <div className="min-w-0 flex-1">
                    <div className="truncate font-semibold" title={r.display_name} data-tip-overflow>{r.display_name}</div>
                    <div className="text-xs text-white/60">
                      {[r.loader, r.game_version, typeof r.mods_count === "number" ? t("common.format.modsMeta", { count: r.mods_count }) : null, typeof r.approx_size_bytes === "number" ? formatSize(language, r.approx_size_bytes) : null].filter(Boolean).join(" • ")}
                    </div>
                    <div className="truncate text-xs text-white/40" title={r.path} data-tip-overflow>{r.path}</div>
                  </div>
                  <Button size="sm" disabled={s.externalImporting} onClick={() => void importer.importExternal(r)}>
                    {t("modpacks.actions.import")}
                  </Button>
                </div>
              ))}
            </div>
          </>
        )}
      </div>
      <Button variant="ghost" className="self-start" onClick={() => screen.setView("list")}>
        {t("modpacks.common.backToList")}
      </Button>
    </div>
  );
}
