import { describe, expect, it } from "vitest";
import { boxBlur, copySize } from "../src/widgets/blurred-picture";

// A grey picture of `width` x `height` with one white pixel at (x, y).
function dot(width: number, height: number, x: number, y: number): Uint8ClampedArray {
  const p = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) p.set([40, 40, 40, 255], i * 4);
  p.set([255, 255, 255, 255], (y * width + x) * 4);
  return p;
}

describe("the blurred background copy", () => {
  it("spreads a bright pixel evenly around it, keeps the picture's light and its edges opaque", () => {
    const p = dot(21, 21, 10, 10);
    const before = p.reduce((a, v, i) => (i % 4 === 0 ? a + v : a), 0);
    boxBlur(p, 21, 21, 2.5);
    const red = (x: number, y: number) => p[(y * 21 + x) * 4];
    expect(red(10, 10)).toBeLessThan(80);
    expect(red(10, 10)).toBeGreaterThan(red(12, 10));
    expect(red(12, 10)).toBeGreaterThan(40);
    expect([red(8, 10), red(10, 8), red(10, 12)]).toEqual([red(12, 10), red(12, 10), red(12, 10)]);
    expect(Math.abs(p.reduce((a, v, i) => (i % 4 === 0 ? a + v : a), 0) - before)).toBeLessThan(21 * 21);
    expect(p.filter((_, i) => i % 4 === 3).every((a) => a === 255)).toBe(true);
  });

  it("leaves the picture alone for a blur under half a pixel", () => {
    const p = dot(5, 5, 2, 2);
    boxBlur(p, 5, 5, 0.4);
    expect(p).toEqual(dot(5, 5, 2, 2));
  });

  it.each([
    ["a large photo: a quarter of the size it covers the window with", { width: 4000, height: 2000 }, { width: 1280, height: 800 }, { width: 400, height: 200 }],
    ["a tall picture covers by its width", { width: 1000, height: 3000 }, { width: 1200, height: 600 }, { width: 300, height: 900 }],
    ["a small picture is never enlarged", { width: 64, height: 32 }, { width: 1280, height: 800 }, { width: 64, height: 32 }],
  ])("copy size: %s", (_, picture, view, size) => {
    expect(copySize(picture, view)).toEqual(size);
  });
});
