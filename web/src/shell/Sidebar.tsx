import { useLayoutEffect, useRef, useState, type PointerEvent, type ReactNode, type RefObject } from "react";
import { UserRound, X } from "lucide-react";
import { isMainTab, type SidebarPosition, type Tab } from "../state/navigation";
import { sideOf } from "../state/split/layout";
import { useStore } from "../state/react";
import { DeleteInstanceConfirm } from "./DeleteInstanceConfirm";
import { InstanceInfoDialog } from "./InstanceInfoDialog";
import { PinMenu, type PinMenuTarget } from "./PinMenu";
import type { InstanceListEntry } from "../state/instances";
import { useLauncher, useT } from "./launcher-context";
import { PinTile } from "./PinTile";
import { useTabDrag } from "./use-tab-drag";

const ICONS: Record<Exclude<Tab, "accounts">, string> = {
  play: "/launcher-assets/play64.png",
  settings: "/launcher-assets/settings.png",
  mods: "/launcher-assets/mods.png",
  modpacks: "/launcher-assets/modpack_icon.png",
  rooms: "/launcher-assets/room.png",
  friends: "/launcher-assets/group.png",
};
const TOUR_IDS: Partial<Record<Tab, string>> = {
  settings: "tour-sidebar-settings",
  mods: "tour-sidebar-mods",
  modpacks: "tour-sidebar-modpacks",
};

// Tooltips stand beside the sidebar, on the side of the window's middle.
const TOOLTIP_SIDE = { left: "left-full ml-3", right: "right-full mr-3" };

export const tabLabelKey = (tab: Tab) => (tab === "accounts" ? "app.accounts.sidebarTooltip" : `app.sidebar.${tab}`);

interface ItemProps {
  tab: string;
  active: boolean;
  // "pane": shown in the other pane of the split view; "splittable": can be dragged into one.
  split: "pane" | "splittable" | null;
  vertical: boolean;
  label: string;
  tooltip: string;
  tooltipClass: string;
  children: ReactNode;
  onClick(): void;
  onPointerDown?(e: PointerEvent): void;
  onClosePane?(): void;
  closeLabel: string;
}

function Item({ tab, active, split, vertical, label, tooltip, tooltipClass, children, onClick, onPointerDown, onClosePane, closeLabel }: ItemProps) {
  const icon = ["sidebar-icon", active ? "sidebar-icon-active" : "", split === "pane" ? "sidebar-icon-split-pane" : "", split === "splittable" || split === "pane" ? "sidebar-icon-splittable" : ""];
  return (
    <div className={`group relative flex flex-col items-center gap-1 ${active ? "sidebar-item-active" : ""}`} data-tab={tab} data-tour-id={TOUR_IDS[tab as Tab]}>
      <button className={icon.filter(Boolean).join(" ")} aria-label={label} aria-current={active ? "page" : undefined} onClick={onClick} onPointerDown={onPointerDown} data-testid={`tab-${tab}`}>
        {children}
      </button>
      {onClosePane && (
        <button className={`tab-split-sidebar-close ${vertical ? "tab-split-sidebar-close-vertical" : "tab-split-sidebar-close-horizontal"}`} title={closeLabel} aria-label={closeLabel} onClick={onClosePane} data-testid={`tab-close-pane-${tab}`}>
          <X className="h-2.5 w-2.5" />
        </button>
      )}
      {vertical ? <span className={`sidebar-tooltip absolute top-2 z-50 ${tooltipClass}`}>{tooltip}</span> : <span className="sidebar-label">{label}</span>}
    </div>
  );
}

export function Sidebar({ position, mainArea }: { position: SidebarPosition; mainArea: RefObject<HTMLElement | null> }) {
  const launcher = useLauncher();
  const t = useT();
  const { tab } = useStore(launcher.shell);
  const split = useStore(launcher.split.state);
  const drag = useTabDrag(launcher, mainArea);
  const splittable = launcher.split.available(split);
  const layout = launcher.split.effective(split);
  const panes = layout !== null && isMainTab(tab) ? layout : null;
  const tooltipClass = TOOLTIP_SIDE[position === "right" ? "right" : "left"];
  const { list, pins } = useStore(launcher.instances.state);
  const order = useStore(launcher.sidebarOrder);
  const vertical = position === "left" || position === "right";
  const bar = useRef<HTMLElement>(null);
  const [menu, setMenu] = useState<PinMenuTarget | null>(null);
  const [info, setInfo] = useState<InstanceListEntry | null>(null);
  const [deleting, setDeleting] = useState<InstanceListEntry | null>(null);
  const [indicator, setIndicator] = useState<{ offset: number; size: number } | null>(null);
  useLayoutEffect(() => {
    const measure = () => {
      const item = bar.current?.querySelector<HTMLElement>(`[data-tab="${tab}"]`);
      const box = bar.current?.getBoundingClientRect();
      if (!item || !box) return setIndicator(null);
      const r = item.getBoundingClientRect();
      setIndicator(vertical ? { offset: r.top - box.top + (r.height - 32) / 2, size: 32 } : { offset: r.left - box.left, size: Math.max(24, r.width) });
    };
    measure();
    let frame = 0;
    const onResize = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(measure);
    };
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      cancelAnimationFrame(frame);
    };
  }, [tab, vertical, pins.length, list.length]);
  const openTab = (id: Tab) => {
    if (isMainTab(id) && drag.swallowClick()) return;
    if (id === "modpacks" && launcher.tabs.visible("modpacks")) launcher.navigation.returnToList();
    launcher.setTab(id);
  };
  const pinned = pins.map((id) => list.find((e) => e.id === id)).filter((e) => e !== undefined);
  const tabItem = (id: Tab) => {
    const label = t(tabLabelKey(id));
    const main = isMainTab(id);
    const side = panes ? sideOf(panes, id) : null;
    return (
    <Item
      key={id}
      tab={id}
      active={tab === id}
      split={side && id !== tab ? "pane" : main && splittable ? "splittable" : null}
      vertical={vertical}
      label={label}
      tooltip={main && splittable ? t("app.splitView.dragHint", { tab: label }) : label}
      tooltipClass={tooltipClass}
      onClick={() => openTab(id)}
      onPointerDown={main ? (e) => drag.onPointerDown(e, id) : undefined}
      onClosePane={side ? () => launcher.tabs.closePane(side) : undefined}
      closeLabel={t("app.splitView.closePane")}
    >
      {id === "accounts" ? (
        <span className="flex h-7 w-7 items-center justify-center rounded-full border border-white/25">
          <UserRound className="h-4 w-4" />
        </span>
      ) : (
        <img src={ICONS[id]} alt="" className="h-7 w-7" draggable={false} />
      )}
    </Item>
    );
  };
  const indicatorStyle =
    indicator === null
      ? { opacity: 0 }
      : vertical
        ? { top: indicator.offset, height: 32, width: 4, [position === "right" ? "right" : "left"]: 0 }
        : { left: indicator.offset, width: indicator.size, height: 4, [position === "bottom" ? "bottom" : "top"]: 0 };
  return (
    <nav
      ref={bar}
      data-tour-id="tour-sidebar"
      data-no-drag
      className={`relative flex shrink-0 items-center gap-3 rounded-3xl border border-white/10 bg-black/35 backdrop-blur-md ${vertical ? "my-2 w-20 flex-col py-4" : "mx-3 h-[6.25rem] flex-row px-5"} ${position === "left" ? "ml-3" : position === "right" ? "mr-3" : ""}`}
    >
      {/* The accent colour, with a faint light edge so a dark accent still reads on the dark bar. */}
      <span className="accent-bg absolute rounded-full shadow-[0_0_0_1px_rgba(255,255,255,0.28)] transition-all duration-200 ease-out" style={indicatorStyle} data-testid="sidebar-indicator" />
      {order.map(tabItem)}
      {pinned.length > 0 && <span className={vertical ? "h-px w-8 bg-white/10" : "h-8 w-px bg-white/10"} />}
      {pinned.map((entry) => (
        <PinTile key={entry.id} entry={entry} tooltipClass={tooltipClass} onMenu={(x, y) => setMenu({ entry, x, y })} />
      ))}
      <span className={`${vertical ? "mt-auto h-px w-8" : "ml-auto h-8 w-px"} bg-white/10`} />
      {(["rooms", "friends", "accounts"] as Tab[]).map(tabItem)}
      {menu && <PinMenu target={menu} onClose={() => setMenu(null)} onInfo={setInfo} onDelete={setDeleting} />}
      <DeleteInstanceConfirm
        name={deleting?.name ?? null}
        onCancel={() => setDeleting(null)}
        onConfirm={() => {
          const id = deleting?.id;
          setDeleting(null);
          if (id) void launcher.instances.remove(id);
        }}
      />
      {info && <InstanceInfoDialog entry={info} onClose={() => setInfo(null)} />}
      {split.drag && (
        <span className="tab-drag-ghost flex items-center justify-center" style={{ left: split.drag.x - 22, top: split.drag.y - 22 }} data-testid="tab-drag-ghost">
          <img src={ICONS[split.drag.tab]} alt="" className="h-7 w-7" draggable={false} />
        </span>
      )}
    </nav>
  );
}
