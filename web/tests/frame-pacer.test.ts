import { describe, expect, it } from "vitest";
import { ACTIVE_MS, FramePacer, IDLE_FPS, IDLE_MS } from "../src/widgets/skin-viewer/frame-pacer";

const FRAME_MS = 1000 / 60;

// A 60 Hz display and a timer queue: callbacks run in time order as the clock passes them.
function display(animated = true) {
  let time = 0;
  let next = 1;
  const pending = new Map<number, { at: number; run: () => void; frame: boolean }>();
  const steps: number[] = [];
  const drawnAt: number[] = [];
  let frameRequests = 0;
  const pacer = new FramePacer({
    draw: (step) => {
      steps.push(step);
      drawnAt.push(time);
    },
    now: () => time,
    animated: () => animated,
    requestFrame: (run) => {
      frameRequests++;
      pending.set(next, { at: (Math.floor(time / FRAME_MS + 1e-6) + 1) * FRAME_MS, run, frame: true });
      return next++;
    },
    cancelFrame: (id) => void pending.delete(id),
    setTimer: (run, ms) => {
      pending.set(next, { at: time + ms, run, frame: false });
      return next++;
    },
    clearTimer: (id) => void pending.delete(id),
  });
  const run = (ms: number) => {
    const end = time + ms;
    for (;;) {
      const first = [...pending.entries()].sort((a, b) => a[1].at - b[1].at)[0];
      if (!first || first[1].at > end) break;
      pending.delete(first[0]);
      time = first[1].at;
      first[1].run();
    }
    time = end;
  };
  const drawsBetween = (from: number, to: number) => drawnAt.filter((t) => t >= from && t < to).length;
  return { pacer, run, steps, drawnAt, drawsBetween, now: () => time, frameRequests: () => frameRequests };
}

describe("the viewer's frame pacer", () => {
  it("draws every frame while moved, at the idle rate by a timer after that, and stops once idle long enough", () => {
    const d = display();
    d.pacer.moved();
    d.run(IDLE_MS + 2_000);
    expect(d.drawsBetween(0, ACTIVE_MS)).toBeGreaterThanOrEqual(58);
    const requested = d.frameRequests();
    const idleSeconds = (IDLE_MS - ACTIVE_MS - 1_000) / 1000;
    const idle = d.drawsBetween(ACTIVE_MS + 500, ACTIVE_MS + 500 + idleSeconds * 1000);
    expect(idle).toBeGreaterThanOrEqual((IDLE_FPS - 1) * idleSeconds);
    expect(idle).toBeLessThanOrEqual(IDLE_FPS * idleSeconds + 1);
    expect(d.drawsBetween(IDLE_MS + 20, IDLE_MS + 2_000)).toBe(0);
    expect(d.pacer.running).toBe(false);
    // The idle frames came from timers: no display frame was asked for after the active second.
    d.run(1_000);
    expect(d.frameRequests()).toBe(requested);
    // The animation moves by the time between draws, never by the whole pause.
    const drawn = d.steps.length;
    d.pacer.moved();
    d.run(100);
    expect(d.steps[drawn]).toBe(0);
    expect(Math.max(...d.steps)).toBeLessThanOrEqual(100);
  });

  it("a change is drawn on the next display frame and the model then stands, also long after the viewer went still", () => {
    const d = display();
    d.pacer.wake();
    d.run(2 * FRAME_MS + 1);
    expect(d.drawnAt.length).toBe(1);
    // A screen opened and left alone: nothing more is drawn and no timer waits.
    expect(d.pacer.running).toBe(false);
    d.run(IDLE_MS + 1_000);
    expect(d.drawnAt.length).toBe(1);
    // A skin that arrives now (a change while still) is still drawn.
    const before = d.drawnAt.length;
    d.pacer.wake();
    d.run(2 * FRAME_MS + 1);
    expect(d.drawnAt.length).toBe(before + 1);
  });

  it("draws nothing while hidden, and wakes when shown again", () => {
    const d = display();
    d.pacer.moved();
    d.run(200);
    d.pacer.setSeen("hidden");
    const before = d.drawnAt.length;
    expect(d.pacer.running).toBe(false);
    d.run(3_000);
    d.pacer.wake();
    d.pacer.moved();
    d.run(500);
    expect(d.drawnAt.length).toBe(before);
    d.pacer.setSeen("focused");
    d.pacer.moved();
    d.run(500);
    expect(d.drawsBetween(d.now() - 500, d.now())).toBeGreaterThanOrEqual(29);
  });

  it("in a window without the focus a change is still drawn, but nothing moves the model", () => {
    const d = display();
    d.pacer.moved();
    d.run(200);
    d.pacer.setSeen("blurred");
    d.run(3_000);
    expect(d.pacer.running).toBe(false);
    const before = d.drawnAt.length;
    d.pacer.moved();
    d.run(500);
    expect(d.drawnAt.length).toBe(before);
    // The window resized while another has the focus: the cleared canvas is drawn again.
    d.pacer.wake();
    d.run(2 * FRAME_MS + 1);
    expect(d.drawnAt.length).toBe(before + 1);
    expect(d.pacer.running).toBe(false);
  });

  it("with the animations off the model is drawn while moved or changed and then stands still", () => {
    const d = display(false);
    d.pacer.moved();
    d.run(ACTIVE_MS + 3_000);
    expect(d.drawsBetween(0, ACTIVE_MS)).toBeGreaterThanOrEqual(58);
    expect(d.drawsBetween(ACTIVE_MS + 20, ACTIVE_MS + 3_000)).toBe(0);
    expect(d.pacer.running).toBe(false);
    const before = d.drawnAt.length;
    d.pacer.wake();
    d.run(2_000);
    expect(d.drawnAt.length).toBe(before + 1);
    expect(d.pacer.running).toBe(false);
  });

  it("a stopped pacer never draws again", () => {
    const d = display();
    d.pacer.moved();
    d.run(100);
    d.pacer.stop();
    const before = d.drawnAt.length;
    d.pacer.wake();
    d.pacer.moved();
    d.pacer.setSeen("focused");
    d.run(1_000);
    expect(d.drawnAt.length).toBe(before);
  });
});
