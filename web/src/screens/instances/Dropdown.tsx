import { useEffect, useRef, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";

// A button that opens a list below it; a press outside or Escape closes it.
export function Dropdown({ label, open, setOpen, disabled, children, testId }: { label: ReactNode; open: boolean; setOpen(open: boolean): void; disabled?: boolean; children: ReactNode; testId?: string }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const close = (e: PointerEvent) => !box.current?.contains(e.target as Node) && setOpen(false);
    const key = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    document.addEventListener("pointerdown", close);
    document.addEventListener("keydown", key);
    return () => {
      document.removeEventListener("pointerdown", close);
      document.removeEventListener("keydown", key);
    };
  }, [open, setOpen]);
  return (
    <div className="relative" ref={box}>
      <button type="button" disabled={disabled} className="glass-control flex w-full items-center justify-between gap-2 px-3 py-2 text-left text-sm disabled:opacity-50" onClick={() => setOpen(!open)} data-testid={testId}>
        <span className="flex min-w-0 items-center gap-2 truncate">{label}</span>
        <ChevronDown className="h-4 w-4 shrink-0 opacity-60" />
      </button>
      {open && <div className="glass-modal absolute left-0 right-0 top-full z-20 mt-1 max-h-64 overflow-y-auto p-1" role="listbox">{children}</div>}
    </div>
  );
}

export function Option({ selected, onClick, children }: { selected?: boolean; onClick(): void; children: ReactNode }) {
  return (
    <button type="button" role="option" aria-selected={selected} className={`flex w-full items-center justify-between gap-2 rounded-lg px-3 py-1.5 text-left text-sm hover:bg-white/10 ${selected ? "bg-white/10" : ""}`} onClick={onClick}>
      {children}
    </button>
  );
}
