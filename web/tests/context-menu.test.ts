import { describe, expect, it } from "vitest";
import { placeMenu } from "../src/widgets/ContextMenuBox";

describe("menu placement", () => {
  it.each([
    ["fits", 100, 224, 1280, 100],
    ["10 px from the right edge", 1270, 224, 1280, 1280 - 224 - 8],
    ["wider than the window", 50, 2000, 1280, 8],
    ["above the margin", 3, 224, 1280, 8],
  ])("%s", (_name, at, size, window, expected) => {
    expect(placeMenu(at, size, window)).toBe(expected);
  });
});
