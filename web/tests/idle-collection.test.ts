import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { collectWhenIdle } from "../src/widgets/idle-collection";

// A page of its own events, with its shown state in the test's hands.
function page() {
  const target = new EventTarget();
  let shown: (shown: boolean) => void = () => {};
  let watching = false;
  const collected: number[] = [];
  const stop = collectWhenIdle(() => collected.push(Date.now()), {
    target,
    delayMs: 10_000,
    watchShown: (changed) => {
      shown = changed;
      watching = true;
      return () => void (watching = false);
    },
  });
  return {
    use: (type = "click") => target.dispatchEvent(new Event(type)),
    hide: () => shown(false),
    show: () => shown(true),
    collected,
    stop,
    watching: () => watching,
  };
}

describe("collection when the page goes idle", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(0);
  });
  afterEach(() => vi.useRealTimers());

  it("waits for use: an unused page sets no timer and is never collected", () => {
    const p = page();
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(120_000);
    p.hide();
    expect(p.collected).toEqual([]);
  });

  it("collects once, ten seconds after the last use, with one timer at a time while in use", () => {
    const p = page();
    for (const type of ["pointerdown", "click", "keydown", "input", "wheel"]) {
      p.use(type);
      expect(vi.getTimerCount()).toBe(1);
      vi.advanceTimersByTime(3_000);
    }
    expect(p.collected).toEqual([]);
    vi.advanceTimersByTime(10_000);
    expect(p.collected).toEqual([22_000]);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(60_000);
    expect(p.collected).toEqual([22_000]);
    p.use();
    vi.advanceTimersByTime(10_000);
    expect(p.collected).toEqual([22_000, 95_000]);
  });

  it("collects at once when the page is hidden or left after use, and only then", () => {
    const p = page();
    p.use();
    vi.advanceTimersByTime(2_000);
    p.hide();
    expect(p.collected).toEqual([2_000]);
    expect(vi.getTimerCount()).toBe(0);
    p.show();
    p.hide();
    vi.advanceTimersByTime(30_000);
    expect(p.collected).toEqual([2_000]);
  });

  it("stops listening and waiting when stopped", () => {
    const p = page();
    p.use();
    p.stop();
    expect(vi.getTimerCount()).toBe(0);
    expect(p.watching()).toBe(false);
    p.use();
    vi.advanceTimersByTime(30_000);
    expect(p.collected).toEqual([]);
  });
});
