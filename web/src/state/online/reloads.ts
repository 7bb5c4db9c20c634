// Reloads of a screen's list: the newest one started wins however the answers arrive, and a
// burst of socket messages costs one reload (plus one more for what came while it ran).
export class Reloads {
  private started = 0;
  private running = false;
  private again = false;

  // `current()` tells the run whether it is still the newest; an older one drops its answer.
  constructor(private readonly run: (current: () => boolean) => Promise<void>) {}

  now(): Promise<void> {
    const id = ++this.started;
    return this.run(() => id === this.started);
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

  // Answers of runs under way are dropped (sign-out, unmount).
  cancel(): void {
    this.started++;
  }
}
