import type { PageSeen } from "../page-shown";

// When the 3D viewer draws. Without a GPU a frame of the model costs tens of milliseconds of a
// core, and the library's own loop draws every display frame for as long as the viewer lives.
// Here the model is drawn at the display's rate only while something moves it (the pointer, a
// drag, the wheel), at IDLE_FPS by a timer while the idle animation plays on after that, and not
// at all once it has gone IDLE_MS unmoved, or while the page is hidden or its window has no
// focus. A change of what it shows (a new skin, cape or size, the window shown again) is drawn on
// the next frame and the model then stands as it is: a screen opened and left alone draws that one
// (the canvas keeps its buffer, so the window shows the frame last drawn).
// A window without the focus is still on screen, so a change is drawn there too: a resized canvas
// is blank until it is drawn again.
// With the launcher's animations switched off the model never moves on its own: it is drawn while
// something moves it and then stands still.
export const IDLE_FPS = 10;
export const ACTIVE_MS = 1_000;
export const IDLE_MS = 5_000;
// A longer gap (a wake after a pause) moves the animation on by one ordinary frame, not a leap.
const MAX_STEP_MS = 100;
const CHANGE_FRAMES = 1;

export type Pace = "active" | "idle" | "still";

// The pace `sinceMoved` milliseconds after the last movement.
export function paceAfter(sinceMoved: number, shown: boolean, animated: boolean): Pace {
  if (!shown) return "still";
  if (sinceMoved < ACTIVE_MS) return "active";
  return animated && sinceMoved < IDLE_MS ? "idle" : "still";
}

export interface PacerDeps {
  // Draws one frame, the animation moved on by `stepMs`.
  draw(stepMs: number): void;
  now(): number;
  // Whether the idle animation may play on its own (the launcher's animations are on).
  animated(): boolean;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  setTimer(callback: () => void, ms: number): number;
  clearTimer(handle: number): void;
}

export class FramePacer {
  private frame: number | null = null;
  private timer: number | null = null;
  private movedAt = -Infinity;
  // Display frames a change is still drawn on, also when the pace says "still".
  private changedFrames = 0;
  private drawnAt: number | null = null;
  private seen: PageSeen = "focused";
  private stopped = false;

  constructor(private readonly deps: PacerDeps) {}

  // Something moves the model (the pointer, a drag): every display frame for a while, then idle.
  moved(): void {
    if (this.stopped) return;
    this.movedAt = this.deps.now();
    this.drawSoon();
  }

  // What the model shows changed (its skin, cape or size): drawn now, and as it is after that.
  wake(): void {
    if (this.stopped) return;
    this.changedFrames = CHANGE_FRAMES;
    this.drawSoon();
  }

  // The page is visible and its window focused, visible without the focus, or hidden.
  setSeen(seen: PageSeen): void {
    const before = this.seen;
    this.seen = seen;
    if (seen === "hidden") this.cancel();
    else if (before !== seen) this.wake();
  }

  get running(): boolean {
    return this.frame !== null || this.timer !== null;
  }

  stop(): void {
    this.stopped = true;
    this.cancel();
  }

  private cancel(): void {
    if (this.frame !== null) this.deps.cancelFrame(this.frame);
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.frame = this.timer = null;
  }

  // The next display frame, in place of a slower idle timer.
  private drawSoon(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
    if (this.frame === null) this.frame = this.deps.requestFrame(() => this.tick());
  }

  private tick(): void {
    this.frame = this.timer = null;
    const now = this.deps.now();
    const pace = paceAfter(now - this.movedAt, this.seen === "focused", this.deps.animated());
    const changed = this.changedFrames > 0 && this.seen !== "hidden";
    this.changedFrames = changed ? this.changedFrames - 1 : 0;
    if (pace === "still" && !changed) {
      this.drawnAt = null;
      return;
    }
    const since = this.drawnAt === null ? 0 : now - this.drawnAt;
    this.deps.draw(Math.min(since, MAX_STEP_MS));
    this.drawnAt = pace === "still" ? null : now;
    if (pace === "active" || this.changedFrames > 0) this.frame = this.deps.requestFrame(() => this.tick());
    else if (pace === "idle") this.timer = this.deps.setTimer(() => this.tick(), 1000 / IDLE_FPS);
  }
}
