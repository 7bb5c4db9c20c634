import { describe, expect, it } from "vitest";
import { runWhenIdle, type IdleHost } from "../src/widgets/idle-task";

// A page whose idle callbacks and timers run only when the test says so.
function host(withIdle: boolean) {
  const idle: { run: () => void; timeout: number; cancelled: boolean }[] = [];
  const timers: { run: () => void; ms: number; cleared: boolean }[] = [];
  const page: IdleHost = {
    setTimeout: (run, ms) => timers.push({ run, ms, cleared: false }) - 1,
    clearTimeout: (id) => void (timers[id].cleared = true),
    ...(withIdle && {
      requestIdleCallback: (run, { timeout }) => idle.push({ run, timeout, cancelled: false }) - 1,
      cancelIdleCallback: (id) => void (idle[id].cancelled = true),
    }),
  };
  return { page, idle, timers };
}

describe("idle task", () => {
  it("asks the page for an idle turn, 1500 ms at the latest unless told otherwise, and runs once it comes", () => {
    const { page, idle, timers } = host(true);
    let runs = 0;
    runWhenIdle(() => runs++, undefined, page);
    runWhenIdle(() => runs++, 300, page);
    expect(idle.map((i) => i.timeout)).toEqual([1500, 300]);
    expect(timers).toEqual([]);
    expect(runs).toBe(0);
    idle[0].run();
    expect(runs).toBe(1);
  });

  it("without idle callbacks it runs on the next turn of the event loop", () => {
    const { page, timers } = host(false);
    let runs = 0;
    runWhenIdle(() => runs++, 1500, page);
    expect(timers.map((t) => t.ms)).toEqual([0]);
    timers[0].run();
    expect(runs).toBe(1);
  });

  it.each([true, false])("a cancelled task never runs (idle callbacks: %s)", (withIdle) => {
    const { page, idle, timers } = host(withIdle);
    let runs = 0;
    const cancel = runWhenIdle(() => runs++, 1500, page);
    cancel();
    // A callback that was already on its way still finds the task cancelled.
    (withIdle ? idle[0].run : timers[0].run)();
    expect(runs).toBe(0);
    expect(withIdle ? idle[0].cancelled : timers[0].cleared).toBe(true);
  });
});
