// Once the user stops using the page, its web process is asked for one full collection: what the
// browsing removed (cards, project pages, version lists) is freed then, not minutes later when the
// engine gets round to it. Nothing runs while nobody uses the page: the wait starts with use, and
// a page hidden or left for another window after use is collected at once.
import { watchPageShown } from "./page-shown";

export const IDLE_COLLECTION_DELAY_MS = 10_000;
// A pointer, a key, typing, scrolling, and clicks (the ones a script or an assistive tool sends too).
const USE_EVENTS = ["pointerdown", "click", "keydown", "input", "wheel"];

export interface IdleCollectionOptions {
  target?: EventTarget;
  watchShown?: (changed: (shown: boolean) => void) => () => void;
  delayMs?: number;
}

export function collectWhenIdle(collect: () => void, options: IdleCollectionOptions = {}): () => void {
  const target = options.target ?? document;
  const delayMs = options.delayMs ?? IDLE_COLLECTION_DELAY_MS;
  let lastUse = 0;
  // Pending from the first use after a collection until the next one.
  let timer: ReturnType<typeof setTimeout> | undefined;
  const run = () => {
    clearTimeout(timer);
    timer = undefined;
    collect();
  };
  // One timer per quiet spell, not one per event: it looks at the last use when it fires.
  const check = () => {
    const left = lastUse + delayMs - Date.now();
    if (left > 0) timer = setTimeout(check, left);
    else run();
  };
  const onUse = () => {
    lastUse = Date.now();
    timer ??= setTimeout(check, delayMs);
  };
  const listening = { capture: true, passive: true };
  for (const type of USE_EVENTS) target.addEventListener(type, onUse, listening);
  const unwatchShown = (options.watchShown ?? watchPageShown)((shown) => {
    if (!shown && timer !== undefined) run();
  });
  return () => {
    for (const type of USE_EVENTS) target.removeEventListener(type, onUse, listening);
    unwatchShown();
    clearTimeout(timer);
  };
}
