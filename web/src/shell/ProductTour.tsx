import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { useStore } from "../state/react";
import { CARD_MAX_WIDTH, CARD_MIN_HEIGHT, HIGHLIGHT_PADDING, placeCard, WINDOW_MARGIN, type Rect } from "../state/tour/placement";
import { positionDelay, TOUR_STEPS } from "../state/tour/tour";
import { Button } from "../widgets/Button";
import { useModalFocus } from "../widgets/modal-focus";
import { useLauncher, useT } from "./launcher-context";

interface Layout {
  highlight: Rect | null;
  card: { top: number; left: number } | null;
  width: number;
}

// The element a step points at, grown by the highlight's padding; null while it is not drawn.
function targetBox(target: string): Rect | null {
  const element = document.querySelector(`[data-tour-id="${CSS.escape(target)}"]`);
  const r = element?.getBoundingClientRect();
  if (!r || r.width === 0 || r.height === 0) return null;
  const p = HIGHLIGHT_PADDING;
  return { top: r.top - p, left: r.left - p, width: r.width + 2 * p, height: r.height + 2 * p };
}

export function ProductTour() {
  const launcher = useLauncher();
  const t = useT();
  const { active, index } = useStore(launcher.tour.state);
  const accent = launcher.settings.current().background_accent_color || "#0b1530";
  const card = useRef<HTMLDivElement>(null);
  const [layout, setLayout] = useState<Layout>({ highlight: null, card: null, width: CARD_MAX_WIDTH });
  // The step whose card is placed: a new step is unplaced from its first drawing on.
  const [placedStep, setPlacedStep] = useState<number | null>(null);
  const positioned = placedStep === index;
  const step = TOUR_STEPS[index];
  // The tour holds the keyboard as a dialog does: the focus starts on its next button, and
  // Escape ends it as its skip link does.
  const layer = useRef<HTMLDivElement>(null);
  useModalFocus(layer, active, () => launcher.tour.end());
  // Each step draws its card anew: the focus goes on to the new card's next button.
  useEffect(() => {
    if (active && layer.current && !layer.current.contains(document.activeElement)) layer.current.querySelector<HTMLElement>("[data-autofocus]")?.focus({ preventScroll: true });
  }, [active, index]);

  // Whether the card could be placed (false while the step's element is not drawn).
  const position = useCallback((): boolean => {
    const width = Math.min(CARD_MAX_WIDTH, window.innerWidth - 2 * WINDOW_MARGIN);
    if (!step.target) {
      setLayout({ highlight: null, card: null, width });
      setPlacedStep(index);
      return true;
    }
    const highlight = targetBox(step.target);
    if (!highlight) {
      // The card keeps its place until the element is drawn.
      setLayout((l) => (l.highlight === null && l.width === width ? l : { ...l, highlight: null, width }));
      setPlacedStep(null);
      return false;
    }
    const height = Math.max(CARD_MIN_HEIGHT, card.current?.offsetHeight || CARD_MIN_HEIGHT);
    setLayout({ highlight, card: placeCard(highlight, width, height, window.innerWidth, window.innerHeight, step.placement), width });
    setPlacedStep(index);
    return true;
  }, [step, index]);

  // Each step waits for its tab to draw, then places the card. An element drawn later than that
  // (a busy machine, a panel the step opens) is looked for again each frame until it is there.
  useEffect(() => {
    if (!active) return;
    setPlacedStep(null);
    let frame = 0;
    const place = () => {
      if (!position()) frame = requestAnimationFrame(place);
    };
    const timer = window.setTimeout(place, positionDelay(step));
    return () => {
      window.clearTimeout(timer);
      cancelAnimationFrame(frame);
    };
  }, [active, step, position]);

  // Placed again once per frame while the window, the page or the card changes size.
  useLayoutEffect(() => {
    if (!active) return;
    let frame = 0;
    const again = () => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => position());
    };
    const observer = new ResizeObserver(again);
    observer.observe(document.documentElement);
    if (card.current) observer.observe(card.current);
    window.addEventListener("resize", again);
    return () => {
      observer.disconnect();
      window.removeEventListener("resize", again);
      cancelAnimationFrame(frame);
    };
  }, [active, position]);

  if (!active) return null;
  const title = t(`productTour.steps.${step.id}.title`);
  const last = index === TOUR_STEPS.length - 1;
  const centred = !step.target || !layout.card;
  const highlight = positioned ? layout.highlight : null;
  const cardStyle: CSSProperties = centred ? { width: layout.width } : { width: layout.width, top: layout.card!.top, left: layout.card!.left };
  return (
    <div ref={layer} tabIndex={-1} className="fixed inset-0 z-[200] outline-none" role="dialog" aria-modal="true" aria-label={title} data-no-drag data-testid="product-tour" data-step={step.id} data-positioned={positioned ? "true" : "false"}>
      {highlight ? (
        <div
          key={`h-${index}`}
          className="tour-highlight pointer-events-none absolute rounded-2xl"
          style={{ top: highlight.top, left: highlight.left, width: highlight.width, height: highlight.height, "--tour-glow": `${accent}88`, "--tour-glow-soft": `${accent}66` } as CSSProperties}
          data-testid="tour-highlight"
        />
      ) : (
        <div className="pointer-events-none absolute inset-0 bg-black/[0.82]" />
      )}
      <div className="absolute inset-0" onMouseDown={(e) => e.preventDefault()} />
      <div className={centred ? "absolute inset-0 flex items-center justify-center p-4 pointer-events-none" : "contents"}>
        <div
          key={`c-${index}`}
          ref={card}
          className={`tour-card glass-modal pointer-events-auto flex max-h-[min(70vh,520px)] flex-col overflow-y-auto ${centred ? "" : "absolute"}`}
          style={cardStyle}
          data-testid="tour-card"
        >
          <div className="h-1 w-full shrink-0" style={{ background: "linear-gradient(90deg, var(--accent-color), #34d399)" }} />
          <div className="flex flex-col gap-3 p-5">
            <div className="flex items-center justify-between">
              <span className="ui-meta">{t("productTour.progress", { current: index + 1, total: TOUR_STEPS.length })}</span>
              <button className="text-xs text-white/55 underline-offset-2 hover:text-white hover:underline" onClick={() => launcher.tour.end()} data-testid="tour-skip">
                {t("productTour.skip")}
              </button>
            </div>
            <div className="ui-title">{title}</div>
            <p className="ui-body whitespace-pre-line text-white/75">{t(`productTour.steps.${step.id}.body`)}</p>
            <div className="mt-1 flex items-center justify-between gap-3">
              <div className="flex items-center gap-1" aria-hidden>
                {TOUR_STEPS.map((s, i) => (
                  <span key={s.id} className={`h-1.5 rounded-full transition-all ${i === index ? "w-4 bg-emerald-300" : "w-1.5 bg-white/25"}`} />
                ))}
              </div>
              <div className="flex gap-2">
                {index > 0 && (
                  <Button variant="ghost" size="sm" onClick={() => launcher.tour.back()} data-testid="tour-back">
                    {t("productTour.back")}
                  </Button>
                )}
                <Button variant="primary" size="sm" onClick={() => launcher.tour.next()} data-testid="tour-next" data-autofocus>
                  {last ? t("productTour.finish") : t("productTour.next")}
                </Button>
              </div>
            </div>
          </div>
        </div>
      </div>
    </div>
  );
}
