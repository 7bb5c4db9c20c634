import { createContext, useContext, useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { ChevronDown } from "lucide-react";
import { CutText } from "./CutText";
import { nextOption, revealInList, typeAhead, type TypeAheadState } from "./dropdown-keys";
import { placeList, samePlace, type ListAlign, type ListPlace } from "./list-layer";
import { isTab } from "./modal-focus";

// The page's own picker: a button that opens a list of options drawn by the page. The webview
// draws a select box and its popup with the desktop theme, unreadable on the dark glass. The list
// is a layer of the document, so a dialog's scrolling body or a panel's edge does not cut it.
export interface DropdownProps {
  label: ReactNode;
  open: boolean;
  setOpen(open: boolean): void;
  children: ReactNode;
  disabled?: boolean;
  testId?: string;
  // Classes of the outer box (its width) and of the button; "tall" pads the button more, "sm" is
  // of a toolbar's small buttons.
  width?: string;
  buttonClass?: string;
  size?: "sm" | "md" | "tall";
  // Where the list opens when it fits there, how it lines up with the button, classes of its own
  // width, and its greatest height.
  place?: "below" | "above";
  align?: ListAlign;
  listClass?: string;
  listHeight?: number;
  // Drawn above the options and focused on opening, such as a search field.
  header?: ReactNode;
  "aria-label"?: string;
}

const OPTIONS = "[role=option]:not([aria-disabled=true])";
const BUTTON_SIZE = { sm: "gap-1.5 px-2 py-1 text-xs", md: "gap-2 px-3 py-2 text-sm", tall: "gap-2 px-3 py-2.5 text-sm" };
const OUT_OF_SIGHT = -10000;

// Choosing an option closes the list it stands in.
const CloseList = createContext<() => void>(() => {});

export function Dropdown({ label, open, setOpen, children, disabled, testId, width = "w-full", buttonClass = "", size = "md", place = "below", align = "stretch", listClass = "", listHeight = 288, header, ...aria }: DropdownProps) {
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  const listId = useId();
  const [layer, setLayer] = useState<ListPlace | null>(null);
  const placed = open && layer !== null;
  const typed = useRef<TypeAheadState>({ text: "", at: 0 });
  const focusWasInside = useRef(false);
  // Callers often pass a new function on every render; opening must not run again for it.
  const setOpenNow = useRef(setOpen);
  setOpenNow.current = setOpen;

  // The list is measured where it is drawn hidden, then placed beside the button; again when the
  // page scrolls or resizes, or its options change.
  useLayoutEffect(() => {
    if (!open) {
      setLayer(null);
      return;
    }
    const follow = () => {
      const anchor = box.current?.getBoundingClientRect();
      if (!anchor || !pop.current || !list.current || !content.current) return;
      const natural = Math.min(listHeight, pop.current.offsetHeight - list.current.clientHeight + content.current.offsetHeight);
      const next = placeList(anchor, natural, pop.current.offsetWidth, { width: window.innerWidth, height: window.innerHeight }, place, align);
      setLayer((now) => (samePlace(now, next) ? now : next));
    };
    const onScroll = (e: Event) => !pop.current?.contains(e.target as Node) && follow();
    follow();
    const observer = new ResizeObserver(follow);
    if (content.current) observer.observe(content.current);
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", follow);
    return () => {
      observer.disconnect();
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", follow);
    };
  }, [open, place, align, listHeight]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      const target = e.target as Node;
      if (!box.current?.contains(target) && !pop.current?.contains(target)) setOpenNow.current(false);
    };
    window.addEventListener("pointerdown", onDown);
    return () => window.removeEventListener("pointerdown", onDown);
  }, [open]);

  // Focus goes into the list once it is placed (a hidden list takes no focus).
  useEffect(() => {
    if (!open) {
      // A choice or Escape unmounts the focused option: give the focus back to the button.
      if (focusWasInside.current && (!document.activeElement || document.activeElement === document.body)) button.current?.focus({ preventScroll: true });
      focusWasInside.current = false;
      return;
    }
    if (!placed) return;
    const options = [...(list.current?.querySelectorAll<HTMLElement>(OPTIONS) ?? [])];
    const selected = options.find((o) => o.getAttribute("aria-selected") === "true");
    if (selected && list.current) list.current.scrollTop = selected.offsetTop - list.current.clientHeight / 2 + selected.clientHeight / 2;
    const field = pop.current?.querySelector<HTMLElement>("[data-dropdown-header] input");
    (field ?? selected ?? options[0])?.focus({ preventScroll: true });
  }, [open, placed]);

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
    } else if (isTab(e)) {
      // The list stands at the end of the document: Tab goes on from the button, as before it.
      button.current?.focus({ preventScroll: true });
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
        aria-controls={open ? listId : undefined}
        aria-label={aria["aria-label"]}
        className={`glass-control focus-ring flex w-full items-center justify-between ${BUTTON_SIZE[size]} text-left text-white disabled:opacity-50 ${buttonClass}`}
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
        <ChevronDown className={`${size === "sm" ? "h-3.5 w-3.5" : "h-4 w-4"} shrink-0 text-white/60 transition-transform ${open ? "rotate-180" : ""}`} />
      </button>
      {open &&
        createPortal(
          <div
            ref={pop}
            className={`dropdown-pop glass-popover fixed z-[60] flex flex-col overflow-hidden p-1 ${listClass}`}
            // Measured out of sight first: a list hidden and then shown is drawn without its text
            // by the window's webview.
            style={{
              top: layer ? layer.top : OUT_OF_SIGHT,
              bottom: layer?.bottom,
              left: layer?.left ?? 0,
              width: layer?.width ?? (align === "stretch" ? box.current?.offsetWidth : undefined),
              maxHeight: Math.min(listHeight, layer?.maxHeight ?? listHeight),
            }}
            data-side={layer?.side}
            data-no-drag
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
            <div ref={list} id={listId} role="listbox" className="relative min-h-0 flex-1 overflow-y-auto">
              <div ref={content}>
                <CloseList.Provider value={() => setOpen(false)}>{children}</CloseList.Provider>
              </div>
            </div>
          </div>,
          document.body,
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
