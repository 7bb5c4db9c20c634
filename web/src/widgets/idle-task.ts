// Runs a task once the page is idle, at the latest after `timeoutMs`; where the page has no idle
// callbacks, on the next turn of the event loop. The returned function cancels it.
export const IDLE_TIMEOUT_MS = 1500;

export interface IdleHost {
  requestIdleCallback?(run: () => void, options: { timeout: number }): number;
  cancelIdleCallback?(id: number): void;
  setTimeout(run: () => void, ms: number): number;
  clearTimeout(id: number): void;
}

export function runWhenIdle(task: () => void, timeoutMs = IDLE_TIMEOUT_MS, host: IdleHost = window): () => void {
  let cancelled = false;
  const run = () => {
    if (!cancelled) task();
  };
  if (typeof host.requestIdleCallback === "function") {
    const id = host.requestIdleCallback(run, { timeout: timeoutMs });
    return () => {
      cancelled = true;
      host.cancelIdleCallback?.(id);
    };
  }
  const id = host.setTimeout(run, 0);
  return () => {
    cancelled = true;
    host.clearTimeout(id);
  };
}
