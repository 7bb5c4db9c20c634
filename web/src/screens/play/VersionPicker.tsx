import { useEffect, useRef, useState } from "react";
import { ChevronDown } from "lucide-react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { entryLabel, filterEntries, looksLikeSnapshot, pickByQuery, rowInstalled } from "../../state/play/catalogue";
import { selectedEntry } from "../../state/play/context";
import { useStore } from "../../state/react";
import { TextInput } from "../../widgets/TextInput";

export function VersionPicker() {
  const launcher = useLauncher();
  const t = useT();
  const play = useStore(launcher.play);
  const settings = useStore(launcher.settings.state).settings;
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const search = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const entry = selectedEntry(play);
  useEffect(() => {
    if (!open) return;
    search.current?.focus();
    const row = list.current?.querySelector<HTMLElement>("[data-selected='true']");
    if (row && list.current) list.current.scrollTop = row.offsetTop - list.current.clientHeight / 2 + row.clientHeight / 2;
    const onDown = (e: PointerEvent) => !box.current?.contains(e.target as Node) && setOpen(false);
    window.addEventListener("pointerdown", onDown);
    return () => window.removeEventListener("pointerdown", onDown);
  }, [open]);
  const rows = filterEntries(play.entries, query);
  const pick = (id: string) => {
    launcher.catalogue.select(id);
    setOpen(false);
  };
  const disabled = play.loading || play.entries.length === 0;
  return (
    <div className="relative w-56" ref={box}>
      <div className="ui-caption mb-1">{t("play.version.label")}</div>
      <button
        className="glass-control flex w-full items-center justify-between gap-2 px-3 py-2.5 text-sm font-semibold disabled:opacity-50"
        disabled={disabled}
        data-testid="version-picker"
        onClick={() => {
          setQuery("");
          setOpen(!open);
        }}
      >
        <span className="truncate">{play.loading ? t("play.version.loading") : entry ? entryLabel(entry) : t("play.version.select")}</span>
        <ChevronDown className="h-4 w-4 shrink-0 text-white/50" />
      </button>
      {open && (
        <div className="glass-popover absolute bottom-full z-40 mb-2 w-72 p-2">
          <TextInput
            ref={search}
            value={query}
            placeholder={t("play.version.searchPlaceholder")}
            onChange={(e) => setQuery(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Escape") setOpen(false);
              if (e.key === "Enter") {
                const found = pickByQuery(play.entries, query);
                if (found) pick(found.id);
              }
            }}
          />
          {!settings?.show_snapshots && looksLikeSnapshot(query) && <div className="ui-caption mt-2 px-1 text-amber-200/80">{t("play.version.snapshotHint")}</div>}
          <div ref={list} className="relative mt-2 max-h-64 overflow-y-auto">
            {rows.length === 0 ? (
              <div className="ui-meta p-3 text-center">{t("play.version.nothingFound")}</div>
            ) : (
              rows.map((e) => (
                <button
                  key={e.id}
                  data-selected={e.id === play.selectedId}
                  data-testid="version-row"
                  onClick={() => pick(e.id)}
                  className={`flex w-full items-center justify-between rounded-lg px-2.5 py-1.5 text-left text-sm ${e.id === play.selectedId ? "bg-white/15" : "hover:bg-white/5"} ${rowInstalled(play, e) ? "text-emerald-300" : ""}`}
                >
                  <span className="truncate">{entryLabel(e)}</span>
                  {!e.forge_build && !e.neoforge_build && e.version_type && <span className="ui-caption">{e.version_type}</span>}
                </button>
              ))
            )}
          </div>
        </div>
      )}
    </div>
  );
}
