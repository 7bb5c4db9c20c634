import { useEffect, useRef } from "react";
import { onDragDropEvent, scaleFactor, type DragDropEvent } from "../../bridge/window";

// Follows the window's file drag-and-drop while `active`; the handler gets the event with its
// position converted from physical pixels to page pixels.
export function useFileDrop(active: boolean, handler: (event: DragDropEvent, at: { x: number; y: number }) => void, key: unknown = null) {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!active) return;
    let live = true;
    let off: (() => void) | null = null;
    let scale = window.devicePixelRatio || 1;
    scaleFactor()
      .then((s) => {
        if (typeof s === "number" && s > 0) scale = s;
      })
      .catch(() => {});
    onDragDropEvent((event) => {
      if (!event || typeof event !== "object") return;
      const p = event.position ?? { x: 0, y: 0 };
      latest.current({ ...event, paths: Array.isArray(event.paths) ? event.paths : [] }, { x: p.x / scale, y: p.y / scale });
    })
      .then((unlisten) => {
        if (live) off = unlisten;
        else unlisten();
      })
      .catch(() => {});
    return () => {
      live = false;
      off?.();
    };
  }, [active, key]);
}

export function inside(box: Element | null, at: { x: number; y: number }): boolean {
  if (!box) return false;
  const r = box.getBoundingClientRect();
  return at.x >= r.left && at.x <= r.right && at.y >= r.top && at.y <= r.bottom;
}
