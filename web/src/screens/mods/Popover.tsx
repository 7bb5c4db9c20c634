import { ChevronDown } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";

// A list attached to the document body, 4 px under its button and at least as wide, following it
// on scroll and resize; a press outside both, or Escape, closes it.
export function Popover({ anchor, open, onClose, children, testId }: { anchor: HTMLElement | null; open: boolean; onClose(): void; children: ReactNode; testId?: string }) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number; width: number } | null>(null);
  useLayoutEffect(() => {
    if (!open || !anchor) return;
    const follow = () => {
      const r = anchor.getBoundingClientRect();
      setPlace({ left: r.left, top: r.bottom + 4, width: r.width });
    };
    follow();
    window.addEventListener("scroll", follow, true);
    window.addEventListener("resize", follow);
    return () => {
      window.removeEventListener("scroll", follow, true);
      window.removeEventListener("resize", follow);
    };
  }, [open, anchor]);
  useEffect(() => {
    if (!open) return;
    const press = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!box.current?.contains(target) && !anchor?.contains(target)) onClose();
    };
    const key = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    document.addEventListener("pointerdown", press);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("pointerdown", press);
      document.removeEventListener("keydown", key);
    };
  }, [open, anchor, onClose]);
  if (!open || !place) return null;
  return createPortal(
    <div
      ref={box}
      role="listbox"
      data-no-drag
      data-testid={testId}
      className="glass-popover fixed z-50 max-h-64 overflow-y-auto p-1"
      style={{ left: place.left, top: place.top, minWidth: place.width }}
    >
      {children}
    </div>,
    document.body,
  );
}

export function MenuOption({ selected, onClick, children, testId }: { selected?: boolean; onClick(): void; children: ReactNode; testId?: string }) {
  return (
    <button
      type="button"
      role="option"
      aria-selected={selected}
      data-testid={testId}
      className={`flex w-full items-center gap-2 whitespace-nowrap rounded-lg px-3 py-1.5 text-left text-sm hover:bg-white/10 ${selected ? "bg-white/10 text-white" : "text-white/80"}`}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

// A button that opens a popover menu of choices.
export function MenuButton({
  label,
  disabled,
  title,
  chevron = true,
  className = "",
  testId,
  canOpen = true,
  children,
}: {
  canOpen?: boolean;
  label: ReactNode;
  disabled?: boolean;
  title?: string;
  chevron?: boolean;
  className?: string;
  testId?: string;
  children(close: () => void): ReactNode;
}) {
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const [open, setOpen] = useState(false);
  const close = () => setOpen(false);
  return (
    <>
      <button
        ref={setAnchor}
        type="button"
        disabled={disabled}
        title={title}
        data-testid={testId}
        aria-expanded={open}
        className={`glass-control flex items-center justify-between gap-2 px-3 py-1.5 text-sm text-white/90 disabled:cursor-not-allowed disabled:opacity-70 ${className}`}
        onClick={() => setOpen(!open && canOpen)}
      >
        <span className="truncate" title={title === undefined && typeof label === "string" ? label : undefined} data-tip-overflow>
          {label}
        </span>
        {chevron && <ChevronDown className="h-4 w-4 shrink-0 opacity-60" />}
      </button>
      <Popover anchor={anchor} open={open} onClose={close} testId={testId ? `${testId}-menu` : undefined}>
        {children(close)}
      </Popover>
    </>
  );
}
