import { useEffect, useRef, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";

// A drop-down of the settings screen: closes on a press outside it, opens with a short fade.
export function Dropdown({ label, open, setOpen, children, testId, width = "w-56" }: { label: ReactNode; open: boolean; setOpen(open: boolean): void; children: ReactNode; testId?: string; width?: string }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => !box.current?.contains(e.target as Node) && setOpen(false);
    window.addEventListener("pointerdown", onDown);
    return () => window.removeEventListener("pointerdown", onDown);
  }, [open, setOpen]);
  return (
    <div className={`relative ${width}`} ref={box}>
      <button type="button" className="glass-control flex w-full items-center justify-between gap-2 px-3 py-2 text-sm font-semibold" onClick={() => setOpen(!open)} data-testid={testId}>
        <span className="truncate">{label}</span>
        <ChevronDown className={`h-4 w-4 shrink-0 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open && <div className="dropdown-pop glass-popover absolute left-0 right-0 z-30 mt-1 flex max-h-64 flex-col overflow-hidden p-1">{children}</div>}
    </div>
  );
}

export function DropdownItem({ selected, onClick, children, testId }: { selected?: boolean; onClick(): void; children: ReactNode; testId?: string }) {
  return (
    <button
      type="button"
      data-selected={selected ? "true" : undefined}
      className={`w-full rounded-lg px-3 py-1.5 text-left text-sm ${selected ? "accent-bg text-white" : "text-white/80 hover:bg-white/10"}`}
      onClick={onClick}
      data-testid={testId}
    >
      {children}
    </button>
  );
}
