import { describe, expect, it } from "vitest";
import { placeMenu } from "../src/widgets/ContextMenuBox";
import { asksForMenu, menuStep } from "../src/widgets/menu-keys";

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

describe("menu keys", () => {
  it.each([
    ["first press of Down", "ArrowDown", -1, 0],
    ["first press of Up", "ArrowUp", -1, 4],
    ["Down goes round", "ArrowDown", 4, 0],
    ["Up goes round", "ArrowUp", 0, 4],
    ["Home", "Home", 3, 0],
    ["End", "End", 1, 4],
    ["a letter moves nothing", "a", 2, null],
  ])("%s", (_name, key, current, expected) => {
    expect(menuStep(key, current, 5)).toBe(expected);
  });

  it("the Menu key and Shift+F10 ask for a menu, F10 alone does not", () => {
    expect([asksForMenu({ key: "ContextMenu", shiftKey: false }), asksForMenu({ key: "F10", shiftKey: true }), asksForMenu({ key: "F10", shiftKey: false })]).toEqual([true, true, false]);
  });
});
