import { createContext, useContext, useEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { CutText } from "./CutText";
import { nextOption, revealInList, typeAhead, type TypeAheadState } from "./dropdown-keys";

// The page's own picker: a button that opens a list of options drawn by the page. The webview
// draws a select box and its popup with the desktop theme, unreadable on the dark glass.
export interface DropdownProps {
  label: ReactNode;
  open: boolean;
  setOpen(open: boolean): void;
  children: ReactNode;
  disabled?: boolean;
  testId?: string;
  // Classes of the outer box (its width) and of the button; "tall" pads the button more.
  width?: string;
  buttonClass?: string;
  size?: "md" | "tall";
  // Where the list opens, and classes that change its width or side.
  place?: "below" | "above";
  listClass?: string;
  // Drawn above the options and focused on opening, such as a search field.
  header?: ReactNode;
  "aria-label"?: string;
}

const OPTIONS = "[role=option]:not([aria-disabled=true])";

// Choosing an option closes the list it stands in.
const CloseList = createContext<() => void>(() => {});

export function Dropdown({ label, open, setOpen, children, disabled, testId, width = "w-full", buttonClass = "", size = "md", place = "below", listClass = "left-0 right-0", header, ...aria }: DropdownProps) {
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const typed = useRef<TypeAheadState>({ text: "", at: 0 });
  const focusWasInside = useRef(false);
  // Callers often pass a new function on every render; opening must not run again for it.
  const setOpenNow = useRef(setOpen);
  setOpenNow.current = setOpen;

  useEffect(() => {
    if (!open) {
      // A choice or Escape unmounts the focused option: give the focus back to the button.
      if (focusWasInside.current && (!document.activeElement || document.activeElement === document.body)) button.current?.focus({ preventScroll: true });
      focusWasInside.current = false;
      return;
    }
    const options = [...(list.current?.querySelectorAll<HTMLElement>(OPTIONS) ?? [])];
    const selected = options.find((o) => o.getAttribute("aria-selected") === "true");
    if (selected && list.current) list.current.scrollTop = selected.offsetTop - list.current.clientHeight / 2 + selected.clientHeight / 2;
    const field = box.current?.querySelector<HTMLElement>("[data-dropdown-header] input");
    (field ?? selected ?? options[0])?.focus({ preventScroll: true });
    const onDown = (e: PointerEvent) => !box.current?.contains(e.target as Node) && setOpenNow.current(false);
    window.addEventListener("pointerdown", onDown);
    return () => window.removeEventListener("pointerdown", onDown);
  }, [open]);

  const move = (target: HTMLElement | undefined) => {
    if (!target || !list.current) return;
    target.focus({ preventScroll: true });
    revealInList(list.current, target);
  };

  const onListKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const options = [...(list.current?.querySelectorAll<HTMLElement>(OPTIONS) ?? [])];
    const current = e.target instanceof HTMLElement && e.target.matches(OPTIONS) ? e.target : null;
    const inField = !current && e.target instanceof HTMLInputElement;
    if (e.key === "Escape") {
      // The list closes alone: a dialog around it stays open.
      e.preventDefault();
      e.stopPropagation();
      setOpen(false);
      button.current?.focus({ preventScroll: true });
    } else if (e.key === "Tab") {
      setOpen(false);
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp" || (!inField && (e.key === "Home" || e.key === "End"))) {
      e.preventDefault();
      move(nextOption(options, current, e.key));
    } else if (current && (e.key === "Enter" || e.key === " ")) {
      e.preventDefault();
      current.click();
    } else if (current && e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      move(typeAhead(typed.current, options, current, e.key, e.timeStamp));
    }
  };

  const onButtonKey = (e: KeyboardEvent<HTMLButtonElement>) => {
    if (!open && (e.key === "ArrowDown" || e.key === "ArrowUp")) {
      e.preventDefault();
      setOpen(true);
    }
  };

  return (
    <div className={`relative ${width}`} ref={box}>
      <button
        ref={button}
        type="button"
        disabled={disabled}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={aria["aria-label"]}
        className={`glass-control focus-ring flex w-full items-center justify-between gap-2 px-3 ${size === "tall" ? "py-2.5" : "py-2"} text-left text-sm text-white disabled:opacity-50 ${buttonClass}`}
        onClick={() => setOpen(!open)}
        onKeyDown={onButtonKey}
        data-testid={testId}
      >
        {/* A flex box draws no ellipsis: a text label is a block of its own, whole in its tooltip. */}
        {typeof label === "string" ? (
          <CutText text={label} />
        ) : (
          <span className="flex min-w-0 items-center gap-2 truncate">{label}</span>
        )}
        <ChevronDown className={`h-4 w-4 shrink-0 text-white/60 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open && (
        <div
          className={`dropdown-pop glass-popover absolute z-40 flex max-h-72 flex-col overflow-hidden p-1 ${place === "above" ? "bottom-full mb-2" : "top-full mt-1"} ${listClass}`}
          onKeyDown={onListKey}
          onFocus={() => (focusWasInside.current = true)}
          onBlur={(e) => {
            if (e.relatedTarget && !e.currentTarget.contains(e.relatedTarget)) focusWasInside.current = false;
          }}
        >
          {header && (
            <div className="p-1" data-dropdown-header>
              {header}
            </div>
          )}
          <div ref={list} role="listbox" className="relative min-h-0 flex-1 overflow-y-auto">
            <CloseList.Provider value={() => setOpen(false)}>{children}</CloseList.Provider>
          </div>
        </div>
      )}
    </div>
  );
}

export function DropdownOption({ selected, onClick, children, testId }: { selected?: boolean; onClick(): void; children: ReactNode; testId?: string }) {
  const close = useContext(CloseList);
  return (
    <button
      type="button"
      role="option"
      tabIndex={-1}
      aria-selected={!!selected}
      data-selected={selected ? "true" : undefined}
      className={`focus-ring-inset flex w-full items-center justify-between gap-2 rounded-lg px-3 py-1.5 text-left text-sm ${selected ? "accent-bg text-white" : "text-white/85 hover:bg-white/10 focus:bg-white/10"}`}
      onClick={() => {
        onClick();
        close();
      }}
      data-testid={testId}
    >
      {typeof children === "string" ? (
        <CutText text={children} />
      ) : (
        children
      )}
    </button>
  );
}

// A line in the list that is not an option (nothing found, loading).
export function DropdownNote({ children }: { children: ReactNode }) {
  return <div className="px-3 py-2 text-sm text-white/50">{children}</div>;
}
