import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { Download, Trash2 } from "lucide-react";
import { useT } from "../../shell/launcher-context";
import { dropIndex, itemView, matchingItems } from "../../state/instances-screen/content";
import type { ProfileItemEntry, ProfileItemMetadata, ContentCategory } from "../../bridge/records";
import { useStore } from "../../state/react";
import { JobWait } from "../../widgets/JobWait";
import { useScreen } from "./screen-context";
import { inside, useFileDrop } from "./use-file-drop";

const PLACEHOLDER: Record<ContentCategory, string> = { mods: "", resourcepacks: "R", shaderpacks: "S" };
const LOGOS = { modrinth: "/launcher-assets/Modrinth_Logo.png", curseforge: "/launcher-assets/curseforge.png" };

function ItemIcon({ src, tab }: { src: string | null; tab: ContentCategory }) {
  const [failed, setFailed] = useState<string | null>(null);
  if (src && failed !== src) return <img src={src} alt="" className="h-7 w-7 shrink-0 rounded-md object-cover" onError={() => setFailed(src)} />;
  if (tab === "mods") return <img src="/launcher-assets/mods.png" alt="" className="h-7 w-7 shrink-0 opacity-70" />;
  return <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md bg-white/10 text-xs font-bold">{PLACEHOLDER[tab]}</span>;
}

interface Drag {
  pointer: number;
  from: number;
  startY: number;
  active: boolean;
  to: number | null;
}

function Row({ item, meta, tab, index, drag, reorder, onHandle }: { item: ProfileItemEntry; meta: ProfileItemMetadata | undefined; tab: ContentCategory; index: number | null; drag: Drag | null; reorder: boolean; onHandle(e: ReactPointerEvent, index: number): void }) {
  const t = useT();
  const { detail } = useScreen();
  const d = useStore(detail.state);
  const view = itemView(item, meta, tab);
  const logo = view.provider ? <img src={LOGOS[view.provider]} alt="" title={t(`mods.provider.${view.provider}`)} className="h-3.5 w-3.5" data-testid="provider-logo" /> : null;
  const updatable = tab === "mods" && d.updateSet.includes(item.name) && !d.checkingAuto;
  const dragged = drag?.active && index !== null && drag.from === index;
  const target = drag?.active && index !== null && drag.to === index && drag.to !== drag.from;
  const switchTitle = tab === "shaderpacks" ? (item.enabled ? "modpacks.manage.disableShader" : "modpacks.manage.enableShader") : item.enabled ? "modpacks.manage.disableItem" : "modpacks.manage.enableItem";
  return (
    <div data-item={item.name} data-enabled-index={index ?? undefined} className={`flex items-center gap-3 rounded-2xl border border-white/10 bg-black/25 px-3 py-2 ${item.enabled ? "" : "opacity-55"} ${dragged ? "opacity-50" : ""} ${target ? "ring-2 ring-sky-400/70" : ""}`}>
      {reorder && index !== null && (
        <button title={t("modpacks.manage.dragToReorder")} aria-label={t("modpacks.manage.dragToReorder")} className="cursor-grab touch-none select-none text-white/50" onPointerDown={(e) => onHandle(e, index)} data-testid="reorder-handle">
          ⠿
        </button>
      )}
      <ItemIcon src={view.icon} tab={tab} />
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5 truncate text-sm font-medium" data-testid="item-title">
          {!view.subtitle && logo}
          <span className="truncate" title={view.title} data-tip-overflow>{view.title}</span>
        </div>
        {view.subtitle && (
          <div className="flex items-center gap-1.5 truncate text-xs text-white/50" data-testid="item-subtitle">
            {logo}
            <span className="truncate" title={view.subtitle} data-tip-overflow>{view.subtitle}</span>
          </div>
        )}
        <JobWait jobId={d.updatingOne === item.name ? d.updatingJob : null} className="mt-1" />
      </div>
      {updatable && (
        <button title={t("modpacks.manage.update")} aria-label={t("modpacks.manage.update")} disabled={d.applying || d.checkingUser || d.updatingOne === item.name} className="text-sky-300 disabled:opacity-40" onClick={() => void detail.updateOne(item)} data-testid="update-item">
          <Download className="h-4 w-4" />
        </button>
      )}
      <button role="switch" aria-checked={item.enabled} title={t(switchTitle)} aria-label={t(switchTitle)} onClick={() => void detail.toggle(item)} className={`relative h-5 w-9 shrink-0 rounded-full transition-colors ${item.enabled ? "bg-emerald-500" : "bg-white/20"}`} data-testid="item-switch">
        <span className={`absolute top-0.5 h-4 w-4 rounded-full bg-white transition-all ${item.enabled ? "left-[1.125rem]" : "left-0.5"}`} />
      </button>
      <button title={t("common.delete")} aria-label={t("common.delete")} onClick={() => void detail.remove(item)} className="text-white/50 hover:text-red-300" data-testid="item-delete">
        <Trash2 className="h-4 w-4" />
      </button>
    </div>
  );
}

export function ContentRows() {
  const t = useT();
  const { screen, detail } = useScreen();
  const { tab, selectedId } = useStore(screen.state);
  const d = useStore(detail.state);
  const area = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  dragRef.current = drag;
  useFileDrop(
    true,
    (event, at) => {
      if (event.type === "leave") return detail.setDropHighlight(false);
      const over = inside(area.current, at);
      if (event.type === "over") return detail.setDropHighlight(over);
      detail.setDropHighlight(false);
      if (over && event.paths.length > 0) detail.dropped(event.paths);
    },
    `${selectedId}:${tab}`,
  );
  // The reorder drag follows the pointer on the window; it ends with the same pointer.
  useEffect(() => {
    if (!drag) return;
    const rows = () => [...(area.current?.querySelectorAll<HTMLElement>("[data-enabled-index]") ?? [])].map((el) => el.getBoundingClientRect());
    const move = (e: PointerEvent) => {
      const cur = dragRef.current;
      if (!cur || e.pointerId !== cur.pointer) return;
      const active = cur.active || Math.abs(e.clientY - cur.startY) > 4;
      setDrag({ ...cur, active, to: active ? dropIndex(rows(), e.clientY) : null });
    };
    const end = (e: PointerEvent) => {
      const cur = dragRef.current;
      if (!cur || e.pointerId !== cur.pointer) return;
      setDrag(null);
      if (cur.active && cur.to !== null && cur.to !== cur.from) void detail.reorderPacks(cur.from, cur.to);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", end);
    window.addEventListener("pointercancel", end);
    return () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", end);
      window.removeEventListener("pointercancel", end);
    };
  }, [drag !== null, detail]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => setDrag(null), [selectedId, tab]);
  const shown = matchingItems(d.items, d.search);
  const reorder = d.reorder && tab === "resourcepacks" && d.search.trim() === "";
  const onHandle = (e: ReactPointerEvent, index: number) => {
    if (e.button !== 0) return;
    e.preventDefault();
    setDrag({ pointer: e.pointerId, from: index, startY: e.clientY, active: false, to: null });
  };
  const enabled = shown.filter((i) => i.enabled);
  const disabled = shown.filter((i) => !i.enabled);
  const row = (item: ProfileItemEntry, index: number | null) => <Row key={item.name} item={item} meta={d.metadata[item.name]} tab={tab} index={index} drag={drag} reorder={reorder} onHandle={onHandle} />;
  return (
    <div ref={area} className={`min-h-0 flex-1 overflow-y-auto rounded-2xl p-1 transition-shadow ${d.dropHighlight ? "ring-2 ring-emerald-400/70" : ""}`} data-testid="item-area" data-highlight={d.dropHighlight ? "1" : "0"}>
      {tab === "shaderpacks" && <div className="mb-2 text-xs text-white/50">{t("modpacks.manage.shaderPackActiveHint")}</div>}
      {tab === "resourcepacks" && reorder && <div className="mb-2 text-xs text-white/50">{t("modpacks.manage.resourcePackOrderHint")}</div>}
      {d.loading && d.items.length === 0 ? (
        <div className="py-6 text-center text-sm text-white/50">{t("modpacks.manage.loadingFiles")}</div>
      ) : shown.length === 0 ? (
        <div className="flex flex-col items-center gap-1 py-8 text-center text-sm text-white/50" data-testid="items-empty">
          <span>{t("modpacks.manage.emptyTab")}</span>
          <span className="text-xs">{t("modpacks.manage.dropHint")}</span>
        </div>
      ) : tab === "mods" ? (
        <div className="grid grid-cols-1 gap-2 2xl:grid-cols-2">{shown.map((i) => row(i, null))}</div>
      ) : (
        <div className="flex flex-col gap-2">
          {enabled.map((i, n) => row(i, n))}
          {enabled.length > 0 && disabled.length > 0 && (
            <div className="mt-2 border-t border-white/10 pt-2 text-xs uppercase tracking-wide text-white/40">{t(tab === "shaderpacks" ? "modpacks.manage.inactiveShaders" : "modpacks.manage.disabledResourcePacks")}</div>
          )}
          {disabled.map((i) => row(i, null))}
        </div>
      )}
    </div>
  );
}
