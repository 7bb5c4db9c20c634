import { createPortal } from "react-dom";
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";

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

export function ContextMenuBox({ x, y, onClose, widthClass = "w-56", layer = 50, children }: ContextMenuBoxProps) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const r = box.current?.getBoundingClientRect();
    if (!r) return;
    setPlace({ left: placeMenu(x, r.width, window.innerWidth), top: placeMenu(y, r.height, window.innerHeight) });
  }, [x, y]);
  const close = (e: { preventDefault(): void }) => {
    e.preventDefault();
    onClose();
  };
  return createPortal(
    <>
      <div className="fixed inset-0" style={{ zIndex: layer }} data-no-drag onClick={close} onContextMenu={close} data-testid="menu-closer" />
      <div
        ref={box}
        role="menu"
        data-no-drag
        className={`glass-popover fixed flex flex-col p-1.5 ${widthClass}`}
        style={{ left: place?.left ?? x, top: place?.top ?? y, visibility: place ? "visible" : "hidden", zIndex: layer }}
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
