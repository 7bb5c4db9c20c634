import { useDeferredValue, useEffect, useRef, type RefObject } from "react";
import { X } from "lucide-react";
import type { Launcher } from "../state/launcher";
import { isMainTab } from "../state/navigation";
import { useStore } from "../state/react";
import { JobsList } from "../widgets/JobsList";
import { dividerRatio, paneTab, SPLIT_MIN_WIDTH, type DropZone, type PaneSide, type SplitLayout } from "../state/split/layout";
import { useLauncher, useT } from "./launcher-context";
import { RoomsScreen } from "../screens/rooms/RoomsScreen";
import { TabContent } from "./TabContent";

const ZONES: DropZone[] = ["left", "right", "top", "bottom", "center"];

function Pane({ layout, side, size }: { layout: SplitLayout; side: PaneSide; size: number }) {
  const launcher = useLauncher();
  const t = useT();
  const tab = paneTab(layout, side);
  const focused = layout.focused === side;
  return (
    <section
      className={`tab-split-pane ${focused ? "" : "tab-split-pane-inactive"}`}
      style={{ flex: `${size} 1 0%` }}
      data-testid={`split-pane-${side}`}
      data-tab={tab}
      onPointerDownCapture={() => !focused && launcher.tabs.focusPane(side)}
    >
      <button className="tab-split-pane-close" title={t("app.splitView.closePane")} aria-label={t("app.splitView.closePane")} onClick={() => launcher.tabs.closePane(side)} data-testid={`split-close-${side}`}>
        <X className="h-3.5 w-3.5" />
      </button>
      <div className="tab-split-pane-inner tab-pane-fill overflow-y-auto px-3 pt-10">
        <TabContent tab={tab} />
      </div>
    </section>
  );
}

// The bar between the panes: the pointer's move along the split axis moves the ratio.
function Divider({ layout, container }: { layout: SplitLayout; container: RefObject<HTMLDivElement | null> }) {
  const launcher = useLauncher();
  const bar = useRef<HTMLDivElement>(null);
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);
  const horizontal = layout.direction === "horizontal";
  const fraction = (e: PointerEvent | React.PointerEvent) => {
    const r = container.current?.getBoundingClientRect();
    if (!r) return 0;
    return horizontal ? (e.clientX - r.left) / (r.width || 1) : (e.clientY - r.top) / (r.height || 1);
  };
  return (
    <div
      ref={bar}
      role="separator"
      aria-orientation={horizontal ? "vertical" : "horizontal"}
      aria-valuenow={Math.round(layout.ratio * 100)}
      aria-valuemin={22}
      aria-valuemax={78}
      className={`tab-split-divider ${horizontal ? "tab-split-divider-horizontal" : "tab-split-divider-vertical"}`}
      data-testid="split-divider"
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        stop.current?.();
        const { pointerId } = e;
        bar.current?.setPointerCapture?.(pointerId);
        bar.current?.classList.add("tab-split-divider-dragging");
        const startFraction = fraction(e);
        const startRatio = layout.ratio;
        const move = (ev: PointerEvent) => ev.pointerId === pointerId && launcher.split.setRatio(dividerRatio(startRatio, startFraction, fraction(ev)));
        const end = (ev: PointerEvent) => ev.pointerId === pointerId && finish();
        const finish = () => {
          window.removeEventListener("pointermove", move);
          window.removeEventListener("pointerup", end);
          window.removeEventListener("pointercancel", end);
          bar.current?.classList.remove("tab-split-divider-dragging");
          stop.current = null;
        };
        window.addEventListener("pointermove", move);
        window.addEventListener("pointerup", end);
        window.addEventListener("pointercancel", end);
        stop.current = finish;
      }}
    />
  );
}

function SplitPanes({ layout }: { layout: SplitLayout }) {
  const container = useRef<HTMLDivElement>(null);
  return (
    <div ref={container} className={`tab-split-main ${layout.direction === "horizontal" ? "tab-split-main-horizontal" : "tab-split-main-vertical"}`} data-testid="split-main">
      <Pane layout={layout} side="primary" size={layout.ratio} />
      <Divider layout={layout} container={container} />
      <Pane layout={layout} side="secondary" size={1 - layout.ratio} />
    </div>
  );
}

function DropOverlay({ zone }: { zone: DropZone | null }) {
  const t = useT();
  return (
    <div className="tab-split-drop-overlay" data-testid="split-drop-overlay">
      {ZONES.map((z) => (
        <div key={z} className={`tab-split-zone tab-split-zone-${z} ${zone === z ? "tab-split-zone-active" : ""}`} data-zone={z}>
          <span className="tab-split-zone-label">{t(`app.splitView.zones.${z}`)}</span>
        </div>
      ))}
    </div>
  );
}

// Keeps the split view told whether the window is wide enough for two panes.
export function useWindowWidth(launcher: Launcher): void {
  useEffect(() => {
    let frame = 0;
    const measure = () => launcher.split.setWide(window.innerWidth >= SPLIT_MIN_WIDTH);
    const onResize = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(measure);
    };
    measure();
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("resize", onResize);
      cancelAnimationFrame(frame);
    };
  }, [launcher]);
}

// The main area: one tab, or two panes, with the split view's status lines and drop zones.
export function MainArea({ area }: { area: RefObject<HTMLElement | null> }) {
  const launcher = useLauncher();
  const t = useT();
  // The tab switch is a low-priority update: the sidebar answers at once while the new screen
  // renders behind the old one.
  const tab = useDeferredValue(useStore(launcher.shell).tab);
  const split = useStore(launcher.split.state);
  const layout = launcher.split.effective(split);
  const available = launcher.split.available(split);
  const panes = layout !== null && isMainTab(tab);
  return (
    <main ref={area} className={`relative flex min-h-0 min-w-0 flex-1 flex-col ${split.drag ? "select-none" : ""}`} data-testid="main-area">
      {split.enabled && !split.wide && (
        <div className="mx-3 mt-2 rounded-xl border border-amber-300/25 bg-amber-500/10 px-3 py-1.5 text-xs text-amber-100" role="status" data-testid="split-narrow-banner">
          {t("app.splitView.tooNarrowBanner")}
        </div>
      )}
      {available && !split.layout && !split.drag && (
        <div className="mx-3 mt-2 text-center text-[11px] text-white/40" data-testid="split-hint">
          {t("app.splitView.dragSidebarHint")}
        </div>
      )}
      {panes ? (
        <SplitPanes layout={layout} />
      ) : tab === "rooms" ? null : (
        <div key={tab} className="tab-animate min-h-0 min-w-0 flex-1 overflow-y-auto px-3 pt-2" data-testid="main-content">
          <TabContent tab={tab} />
        </div>
      )}
      {/* Kept mounted: its links and tunnel live on while another tab shows. */}
      <div className={tab === "rooms" ? "tab-animate min-h-0 min-w-0 flex-1 overflow-y-auto px-3 pt-2" : "hidden"} data-testid={tab === "rooms" ? "main-content" : undefined}>
        <RoomsScreen active={tab === "rooms"} />
      </div>
      <JobsList />
      {split.drag && <DropOverlay zone={split.drag.zone} />}
    </main>
  );
}
