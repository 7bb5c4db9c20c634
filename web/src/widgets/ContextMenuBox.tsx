import { createPortal } from "react-dom";
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { menuStep } from "./menu-keys";

const MARGIN = 8;

// Where a box of `size` opened at `at` goes so that it keeps 8 px from every window edge.
export function placeMenu(at: number, size: number, window: number): number {
  const fitted = at + size > window - MARGIN ? Math.max(MARGIN, window - size - MARGIN) : at;
  return Math.max(MARGIN, fitted);
}

export interface ContextMenuBoxProps {
  x: number;
  y: number;
  onClose(): void;
  widthClass?: string;
  // The box's layer (z-index), above whatever opened it; the closing layer lies just under it.
  layer?: number;
  children: ReactNode;
}

const items = (box: HTMLElement) => [...box.querySelectorAll<HTMLElement>("[role=menuitem]:not(:disabled)")];

export function ContextMenuBox({ x, y, onClose, widthClass = "w-56", layer = 50, children }: ContextMenuBoxProps) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  // The menu takes the focus on its first item, and gives it back to what had it (the card that
  // was right-clicked or pressed Shift+F10 on) when it closes, unless the focus went on elsewhere.
  // A dialog that an item opens finds its opener there.
  useLayoutEffect(() => {
    const menu = box.current;
    if (!menu) return;
    const opener = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    return () => {
      const now = document.activeElement;
      if (opener?.isConnected && (!now || now === document.body || menu.contains(now))) opener.focus({ preventScroll: true });
    };
  }, []);
  useLayoutEffect(() => {
    const r = box.current?.getBoundingClientRect();
    if (!r) return;
    setPlace({ left: placeMenu(x, r.width, window.innerWidth), top: placeMenu(y, r.height, window.innerHeight) });
  }, [x, y]);
  // Placed, the box takes the focus on its first item.
  const placed = place !== null;
  useLayoutEffect(() => {
    if (placed && box.current) items(box.current)[0]?.focus({ preventScroll: true });
  }, [placed]);
  const close = (e: { preventDefault(): void }) => {
    e.preventDefault();
    onClose();
  };
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Escape" || e.key === "Tab") {
      e.preventDefault();
      e.stopPropagation();
      onClose();
      return;
    }
    const list = items(e.currentTarget);
    const next = menuStep(e.key, list.indexOf(document.activeElement as HTMLElement), list.length);
    if (next === null) return;
    e.preventDefault();
    list[next].focus({ preventScroll: true });
  };
  return createPortal(
    <>
      <div className="fixed inset-0" style={{ zIndex: layer }} data-no-drag onClick={close} onContextMenu={close} data-testid="menu-closer" />
      <div
        ref={box}
        role="menu"
        data-no-drag
        onKeyDown={onKey}
        className={`glass-popover fixed flex flex-col p-1.5 ${widthClass}`}
        // Unseen until measured; not hidden, which the webview's focus still saw after the box showed.
        style={{ left: place?.left ?? x, top: place?.top ?? y, opacity: place ? 1 : 0, pointerEvents: place ? undefined : "none", zIndex: layer }}
      >
        {children}
      </div>
    </>,
    document.body,
  );
}

export function MenuItem({ onClick, danger, disabled, children }: { onClick(): void; danger?: boolean; disabled?: boolean; children: ReactNode }) {
  return (
    <button role="menuitem" onClick={onClick} disabled={disabled} className={`rounded-lg px-2.5 py-1.5 text-left text-sm disabled:cursor-default disabled:opacity-45 disabled:hover:bg-transparent ${danger ? "text-red-300 hover:bg-red-500/15" : "hover:bg-white/5"}`}>
      {children}
    </button>
  );
}
