// Reloads of a screen's list: the newest one started wins however the answers arrive, and a
// burst of socket messages costs one reload (plus one more for what came while it ran). The
// newest run can be stopped: its requests end at once and its answers are dropped.
export class Reloads {
  private started = 0;
  private running = false;
  private again = false;
  private controller: AbortController | null = null;

  // `current()` tells the run whether it is still the newest; an older one drops its answer.
  constructor(private readonly run: (current: () => boolean, signal: AbortSignal) => Promise<void>) {}

  now(): Promise<void> {
    const id = ++this.started;
    this.controller?.abort();
    const controller = new AbortController();
    this.controller = controller;
    return this.run(() => id === this.started, controller.signal).finally(() => {
      if (this.controller === controller) this.controller = null;
    });
  }

  coalesced(): void {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    void this.now().finally(() => {
      this.running = false;
      if (!this.again) return;
      this.again = false;
      this.coalesced();
    });
  }

  // The user stopped waiting: the newest run's requests end as stopped (the run tells it).
  stop(): void {
    this.controller?.abort();
  }

  // Answers of runs under way are dropped (sign-out, unmount).
  cancel(): void {
    this.started++;
    this.controller?.abort();
    this.controller = null;
  }
}
