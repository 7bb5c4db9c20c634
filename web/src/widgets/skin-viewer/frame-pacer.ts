// When the 3D viewer draws. Without a GPU a frame of the model costs tens of milliseconds of a
// core, and the library's own loop draws every display frame for as long as the viewer lives.
// Here the model is drawn at the display's rate only while something moves it (the pointer, a
// drag, a new skin, cape or size), at IDLE_FPS while the idle animation plays on its own, and not
// at all once it has played IDLE_MS untouched, or while the page is hidden or its window has no
// focus. Any of those inputs wakes it again. With the launcher's animations switched off the model
// never moves on its own: it is drawn while something moves it and then stands still.
export const IDLE_FPS = 15;
export const ACTIVE_MS = 1_000;
export const IDLE_MS = 8_000;
// A longer gap (a wake after a pause) moves the animation on by one ordinary frame, not a leap.
const MAX_STEP_MS = 100;

export type Pace = "active" | "idle" | "still";

// The pace `since` milliseconds after the last wake.
export function paceAfter(since: number, shown: boolean, animated: boolean): Pace {
  if (!shown || since >= (animated ? IDLE_MS : ACTIVE_MS)) return "still";
  return since < ACTIVE_MS ? "active" : "idle";
}

export interface PacerDeps {
  // Draws one frame, the animation moved on by `stepMs`.
  draw(stepMs: number): void;
  now(): number;
  // Whether the idle animation may play on its own (the launcher's animations are on).
  animated(): boolean;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
}

export class FramePacer {
  private frame: number | null = null;
  private wokenAt = 0;
  private drawnAt: number | null = null;
  private shown = true;
  private stopped = false;

  constructor(private readonly deps: PacerDeps) {}

  // Something moved the model: draw at full rate for a while, then idle, then stop.
  wake(): void {
    if (this.stopped) return;
    this.wokenAt = this.deps.now();
    this.schedule();
  }

  // The page is visible and its window focused (or not).
  setShown(shown: boolean): void {
    this.shown = shown;
    if (shown) this.wake();
  }

  get running(): boolean {
    return this.frame !== null;
  }

  stop(): void {
    this.stopped = true;
    if (this.frame !== null) this.deps.cancelFrame(this.frame);
    this.frame = null;
  }

  private schedule(): void {
    if (this.frame === null) this.frame = this.deps.requestFrame(() => this.tick());
  }

  private tick(): void {
    this.frame = null;
    const now = this.deps.now();
    const pace = paceAfter(now - this.wokenAt, this.shown, this.deps.animated());
    if (pace === "still") {
      this.drawnAt = null;
      return;
    }
    const since = this.drawnAt === null ? 0 : now - this.drawnAt;
    if (this.drawnAt === null || pace === "active" || since >= 1000 / IDLE_FPS - 1) {
      this.deps.draw(Math.min(since, MAX_STEP_MS));
      this.drawnAt = now;
    }
    this.schedule();
  }
}
