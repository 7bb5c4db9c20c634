import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { UserRound } from "lucide-react";
import type { SidebarPosition, Tab } from "../state/navigation";
import { useStore } from "../state/react";
import { InstanceAvatar } from "../widgets/InstanceAvatar";
import { DeleteInstanceConfirm } from "./DeleteInstanceConfirm";
import { InstanceInfoDialog } from "./InstanceInfoDialog";
import { PinMenu, type PinMenuTarget } from "./PinMenu";
import type { InstanceListEntry } from "../state/instances";
import { useLauncher, useT } from "./launcher-context";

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

export const tabLabelKey = (tab: Tab) => (tab === "accounts" ? "app.accounts.sidebarTooltip" : `app.sidebar.${tab}`);

function Item({ tab, active, vertical, label, children, onClick }: { tab: string; active: boolean; vertical: boolean; label: string; children: ReactNode; onClick(): void }) {
  return (
    <div className={`group relative flex flex-col items-center gap-1 ${active ? "sidebar-item-active" : ""}`} data-tab={tab} data-tour-id={TOUR_IDS[tab as Tab]}>
      <button className={`sidebar-icon ${active ? "sidebar-icon-active" : ""}`} aria-label={label} aria-current={active ? "page" : undefined} onClick={onClick} data-testid={`tab-${tab}`}>
        {children}
      </button>
      {vertical ? <span className="sidebar-tooltip absolute left-full top-2 z-50 ml-3">{label}</span> : <span className="sidebar-label">{label}</span>}
    </div>
  );
}

export function Sidebar({ position }: { position: SidebarPosition }) {
  const launcher = useLauncher();
  const t = useT();
  const { tab } = useStore(launcher.shell);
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
    if (id === "modpacks" && tab === "modpacks") launcher.navigation.returnToList();
    launcher.setTab(id);
  };
  const pinned = pins.map((id) => list.find((e) => e.id === id)).filter((e) => e !== undefined);
  const tabItem = (id: Tab) => (
    <Item key={id} tab={id} active={tab === id} vertical={vertical} label={t(tabLabelKey(id))} onClick={() => openTab(id)}>
      {id === "accounts" ? (
        <span className="flex h-7 w-7 items-center justify-center rounded-full border border-white/25">
          <UserRound className="h-4 w-4" />
        </span>
      ) : (
        <img src={ICONS[id]} alt="" className="h-7 w-7" draggable={false} />
      )}
    </Item>
  );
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
      <span className="accent-bg absolute rounded-full transition-all duration-200 ease-out" style={{ ...indicatorStyle, background: "rgb(46, 204, 113)" }} />
      {order.map(tabItem)}
      {pinned.length > 0 && <span className={vertical ? "h-px w-8 bg-white/10" : "h-8 w-px bg-white/10"} />}
      {pinned.map((entry) => (
        <div key={entry.id} className="group relative">
          <button className="interactive-press rounded-xl" aria-label={entry.name} onClick={() => launcher.game.quickLaunch(entry)}
            onContextMenu={(e) => {
              e.preventDefault();
              setMenu({ entry, x: e.clientX, y: e.clientY });
            }}
          >
            <InstanceAvatar id={entry.id} name={entry.name} />
          </button>
          <span className="sidebar-tooltip absolute left-full top-2 z-50 ml-3">{entry.name}</span>
        </div>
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
    </nav>
  );
}
