// The time for texts that count on by the second (a friend's "last seen", a room's session
// time). It moves on each second only while such a text reads it, its screen lets it and the page
// is visible: a screen showing none (signed out, nobody online, no room) sets no timer at all.
import type { Clock } from "./deps";
import { Store, type Listener } from "./store";

const SECOND_MS = 1000;

export class SecondsClock {
  private readonly time: Store<number>;
  private readers = 0;
  // A screen lets it run once it is shown (setAllowed).
  private allowed = false;
  private tick: number | null = null;

  constructor(
    private readonly clock: Clock,
    // Whether the page is hidden now (a hidden page stops the clock until resume()).
    private readonly hidden: () => boolean = () => typeof document !== "undefined" && document.hidden,
  ) {
    this.time = new Store(clock.now());
  }

  get = (): number => this.time.get();

  subscribe = (listener: Listener): (() => void) => {
    const off = this.time.subscribe(listener);
    this.readers++;
    this.start();
    return () => {
      off();
      this.readers--;
      if (this.readers === 0) this.stop();
    };
  };

  // The screen lets the clock run (or not), as long as something reads it.
  setAllowed(allowed: boolean): void {
    this.allowed = allowed;
    if (allowed) this.start();
    else this.stop();
  }

  // The page is visible again.
  resume(): void {
    this.start();
  }

  get running(): boolean {
    return this.tick !== null;
  }

  private start(): void {
    if (!this.allowed || this.readers === 0 || this.tick !== null) return;
    this.time.set(this.clock.now());
    this.tick = this.clock.setTimeout(() => {
      this.tick = null;
      if (!this.hidden()) this.start();
    }, SECOND_MS);
  }

  private stop(): void {
    if (this.tick !== null) this.clock.clearTimeout(this.tick);
    this.tick = null;
  }
}
