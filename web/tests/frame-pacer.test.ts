import { describe, expect, it } from "vitest";
import { ACTIVE_MS, FramePacer, IDLE_FPS, IDLE_MS } from "../src/widgets/skin-viewer/frame-pacer";

// A 60 Hz display: frames are run one at a time as the clock passes them.
function display(animated = true) {
  let time = 0;
  let pending: (() => void) | null = null;
  const steps: number[] = [];
  const drawnAt: number[] = [];
  const pacer = new FramePacer({
    draw: (step) => {
      steps.push(step);
      drawnAt.push(time);
    },
    now: () => time,
    animated: () => animated,
    requestFrame: (callback) => {
      pending = callback;
      return 1;
    },
    cancelFrame: () => void (pending = null),
  });
  const run = (ms: number) => {
    const end = time + ms;
    while (pending && time + 1000 / 60 <= end) {
      time += 1000 / 60;
      const callback = pending;
      pending = null;
      callback();
    }
    time = end;
  };
  const drawsBetween = (from: number, to: number) => drawnAt.filter((t) => t >= from && t < to).length;
  return { pacer, run, steps, drawnAt, drawsBetween, now: () => time };
}

describe("the viewer's frame pacer", () => {
  it("draws every frame while moved, at the idle rate after that, and stops once idle long enough", () => {
    const d = display();
    d.pacer.wake();
    d.run(IDLE_MS + 2_000);
    expect(d.drawsBetween(0, ACTIVE_MS)).toBeGreaterThanOrEqual(58);
    const idleSeconds = (IDLE_MS - ACTIVE_MS - 1_000) / 1000;
    const idle = d.drawsBetween(ACTIVE_MS + 500, ACTIVE_MS + 500 + idleSeconds * 1000);
    expect(idle).toBeGreaterThanOrEqual((IDLE_FPS - 1) * idleSeconds);
    expect(idle).toBeLessThanOrEqual(IDLE_FPS * idleSeconds + 1);
    expect(d.drawsBetween(IDLE_MS + 20, IDLE_MS + 2_000)).toBe(0);
    expect(d.pacer.running).toBe(false);
    // The animation moves by the time between draws, never by the whole pause.
    const drawn = d.steps.length;
    d.pacer.wake();
    d.run(100);
    expect(d.steps[drawn]).toBe(0);
    expect(Math.max(...d.steps)).toBeLessThanOrEqual(100);
  });

  it("draws nothing while hidden or unfocused, and wakes when shown again", () => {
    const d = display();
    d.pacer.wake();
    d.run(200);
    d.pacer.setShown(false);
    const before = d.drawnAt.length;
    d.run(3_000);
    expect(d.drawnAt.length - before).toBeLessThanOrEqual(1);
    expect(d.pacer.running).toBe(false);
    d.pacer.wake();
    d.run(500);
    expect(d.drawnAt.length - before).toBeLessThanOrEqual(1);
    d.pacer.setShown(true);
    d.run(500);
    expect(d.drawsBetween(d.now() - 500, d.now())).toBeGreaterThanOrEqual(29);
  });

  it("with the animations off the model is drawn while moved and then stands still", () => {
    const d = display(false);
    d.pacer.wake();
    d.run(ACTIVE_MS + 3_000);
    expect(d.drawsBetween(0, ACTIVE_MS)).toBeGreaterThanOrEqual(58);
    expect(d.drawsBetween(ACTIVE_MS + 20, ACTIVE_MS + 3_000)).toBe(0);
    expect(d.pacer.running).toBe(false);
  });

  it("a stopped pacer never draws again", () => {
    const d = display();
    d.pacer.wake();
    d.run(100);
    d.pacer.stop();
    const before = d.drawnAt.length;
    d.pacer.wake();
    d.pacer.setShown(true);
    d.run(1_000);
    expect(d.drawnAt.length).toBe(before);
  });
});
