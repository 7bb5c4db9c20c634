// Dragging a main tab out of the sidebar onto an edge of the main area. The pointer is followed
// on the window from the press until the release, so a release outside the window still ends it.
import { useEffect, useRef, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import type { Launcher } from "../state/launcher";
import type { MainTab } from "../state/navigation";
import { DRAG_THRESHOLD, dropZone } from "../state/split/layout";

export interface TabDragControls {
  onPointerDown(e: ReactPointerEvent, tab: MainTab): void;
  // True once for the click that ends a drag on its own tile.
  swallowClick(): boolean;
}

export function useTabDrag(launcher: Launcher, mainArea: RefObject<HTMLElement | null>): TabDragControls {
  const end = useRef<(() => void) | null>(null);
  const swallow = useRef(false);
  useEffect(() => () => end.current?.(), []);
  const zoneAt = (x: number, y: number) => {
    const r = mainArea.current?.getBoundingClientRect();
    return dropZone(x, y, r ? { left: r.left, top: r.top, width: r.width, height: r.height } : { left: 0, top: 0, width: 0, height: 0 });
  };
  return {
    onPointerDown(e, tab) {
      if (e.button !== 0 || !launcher.split.available()) return;
      end.current?.();
      const { pointerId, clientX: startX, clientY: startY } = e;
      let active = false;
      const move = (ev: PointerEvent) => {
        if (ev.pointerId !== pointerId) return;
        if (!active && Math.abs(ev.clientX - startX) <= DRAG_THRESHOLD && Math.abs(ev.clientY - startY) <= DRAG_THRESHOLD) return;
        active = true;
        launcher.split.setDrag({ tab, x: ev.clientX, y: ev.clientY, zone: zoneAt(ev.clientX, ev.clientY) });
      };
      const up = (ev: PointerEvent) => {
        if (ev.pointerId !== pointerId) return;
        const zone = launcher.split.state.get().drag?.zone ?? zoneAt(ev.clientX, ev.clientY);
        stop();
        if (!active) return;
        swallow.current = true;
        window.setTimeout(() => (swallow.current = false), 0);
        launcher.tabs.drop(tab, zone);
      };
      const cancel = (ev: PointerEvent) => ev.pointerId === pointerId && stop();
      const stop = () => {
        window.removeEventListener("pointermove", move);
        window.removeEventListener("pointerup", up);
        window.removeEventListener("pointercancel", cancel);
        end.current = null;
        launcher.split.setDrag(null);
      };
      window.addEventListener("pointermove", move);
      window.addEventListener("pointerup", up);
      window.addEventListener("pointercancel", cancel);
      end.current = stop;
    },
    swallowClick() {
      if (!swallow.current) return false;
      swallow.current = false;
      return true;
    },
  };
}
