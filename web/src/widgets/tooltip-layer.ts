// The page's own tooltip for every element with a `title`: shown after a short hover or on
// keyboard focus, drawn by the page beside the element, and gone as soon as the pointer leaves,
// a key or button is pressed, the page scrolls or the element is no longer on screen. The
// window's own tooltips stay off (the shell turns them off): they were drawn as the desktop's
// boxes and stayed when the page changed under a still pointer.
//
// An element marked `data-tip-overflow` shows its title only while its text is cut.

export const TOOLTIP_DELAY_MS = 450;
const GAP = 6;
const MARGIN = 8;
const MOVED = 4;

export interface TooltipTimers {
  setTimeout(fn: () => void, ms: number): number;
  clearTimeout(id: number): void;
  requestAnimationFrame(fn: () => void): number;
  cancelAnimationFrame(id: number): void;
}

function tipText(el: Element): string | null {
  const text = el.getAttribute("title")?.trim();
  if (!text) return null;
  if (el.hasAttribute("data-tip-overflow") && !isCut(el)) return null;
  return text;
}

export function isCut(el: Element): boolean {
  const box = el as HTMLElement;
  return box.scrollWidth > box.clientWidth + 1 || box.scrollHeight > box.clientHeight + 1;
}

export function installTooltips(doc: Document, timers: TooltipTimers = window): () => void {
  const tip = doc.createElement("div");
  tip.className = "page-tooltip";
  tip.setAttribute("role", "tooltip");
  tip.setAttribute("data-testid", "tooltip");
  tip.hidden = true;
  doc.body.appendChild(tip);

  let target: Element | null = null;
  let pending: number | undefined;
  let frame: number | undefined;
  let box: DOMRect | null = null;

  const hide = () => {
    if (pending !== undefined) timers.clearTimeout(pending);
    if (frame !== undefined) timers.cancelAnimationFrame(frame);
    pending = frame = undefined;
    target = null;
    box = null;
    tip.hidden = true;
    tip.removeAttribute("data-text");
  };

  const place = (el: Element) => {
    const r = el.getBoundingClientRect();
    box = r;
    const view = doc.documentElement;
    const width = tip.offsetWidth;
    const height = tip.offsetHeight;
    let top = r.bottom + GAP;
    if (top + height > view.clientHeight - MARGIN) top = r.top - GAP - height;
    const left = Math.max(MARGIN, Math.min(view.clientWidth - width - MARGIN, r.left + r.width / 2 - width / 2));
    tip.style.top = `${Math.max(MARGIN, top)}px`;
    tip.style.left = `${left}px`;
  };

  // While shown, the tip follows its element and goes with it.
  const watch = () => {
    frame = timers.requestAnimationFrame(() => {
      frame = undefined;
      if (!target) return;
      const text = target.isConnected ? tipText(target) : null;
      const r = target.isConnected ? target.getBoundingClientRect() : null;
      if (!text || !r || r.width === 0 || r.height === 0) return hide();
      // An element that moved away (the page changed under a still pointer) takes its tip along;
      // a hover lift of a pixel does not.
      if (!box || Math.abs(r.x - box.x) > MOVED || Math.abs(r.y - box.y) > MOVED) return hide();
      if (text !== tip.getAttribute("data-text")) {
        tip.setAttribute("data-text", text);
        place(target);
      }
      watch();
    });
  };

  const show = (el: Element) => {
    const text = tipText(el);
    if (!text || !el.isConnected) return hide();
    target = el;
    // The text is drawn from the attribute, so it is no second copy of the element's own text.
    tip.setAttribute("data-text", text);
    tip.hidden = false;
    place(el);
    watch();
  };

  const arm = (el: Element, delay: number) => {
    if (el === target) return;
    hide();
    target = el;
    pending = timers.setTimeout(() => {
      pending = undefined;
      if (target === el) show(el);
    }, delay);
  };

  // The nearest titled element that has a tip to show: a text that is not cut gives way to the
  // title of the control around it.
  const owner = (node: EventTarget | null): Element | null => {
    for (let el = node instanceof Element ? node.closest("[title]") : null; el; el = el.parentElement?.closest("[title]") ?? null) if (tipText(el)) return el;
    return null;
  };

  const onOver = (e: Event) => {
    const el = owner(e.target);
    if (!el) return hide();
    arm(el, TOOLTIP_DELAY_MS);
  };
  const onOut = (e: Event) => {
    const next = owner((e as MouseEvent).relatedTarget);
    if (next !== target) hide();
  };
  const onFocus = (e: Event) => {
    const el = owner(e.target);
    if (el && (e.target as Element).matches(":focus-visible")) arm(el, 0);
  };

  const options = { capture: true, passive: true } as const;
  doc.addEventListener("pointerover", onOver, options);
  doc.addEventListener("pointerout", onOut, options);
  doc.addEventListener("focusin", onFocus, options);
  for (const name of ["pointerdown", "keydown", "wheel", "scroll", "focusout"]) doc.addEventListener(name, hide, options);
  const view = doc.defaultView;
  view?.addEventListener("blur", hide);
  return () => {
    hide();
    doc.removeEventListener("pointerover", onOver, options);
    doc.removeEventListener("pointerout", onOut, options);
    doc.removeEventListener("focusin", onFocus, options);
    for (const name of ["pointerdown", "keydown", "wheel", "scroll", "focusout"]) doc.removeEventListener(name, hide, options);
    view?.removeEventListener("blur", hide);
    tip.remove();
  };
}
