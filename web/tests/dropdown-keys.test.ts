import { describe, expect, it } from "vitest";
import { nextOption, typeAhead, TYPE_AHEAD_GAP_MS } from "../src/widgets/dropdown-keys";
import { placeList } from "../src/widgets/list-layer";

const labels = ["1.20.1", "1.20", "1.19.4", "Fabric", "Forge", "NeoForge"];
const options = labels.map((l) => ({ textContent: ` ${l} ` }));
const named = (label: string) => options[labels.indexOf(label)];

describe("drop-down keys", () => {
  it.each([
    ["ArrowDown from none", null, "ArrowDown", "1.20.1"],
    ["ArrowDown at the end stays", "NeoForge", "ArrowDown", "NeoForge"],
    ["ArrowUp", "Fabric", "ArrowUp", "1.19.4"],
    ["ArrowUp at the top stays", "1.20.1", "ArrowUp", "1.20.1"],
    ["Home", "Forge", "Home", "1.20.1"],
    ["End", "1.20", "End", "NeoForge"],
  ])("%s", (_name, from, key, expected) => {
    expect(nextOption(options, from === null ? null : named(from), key)).toBe(named(expected));
  });

  // Each step: keys typed at a time, from the option reached by the step before.
  it.each([
    ["a repeated letter walks through its options and wraps", "Fabric", [["f", 0], ["f", 100], ["f", 200]], ["Forge", "Fabric", "Forge"]],
    ["quick keys spell one prefix, matched from the current option", "1.20.1", [["1", 0], [".", 100], ["1", 200], ["9", 300]], ["1.20", "1.20", "1.19.4", "1.19.4"]],
    ["a pause starts a new prefix", "1.20.1", [["n", 0], ["f", 100 + TYPE_AHEAD_GAP_MS]], ["NeoForge", "Fabric"]],
    ["letters match any case; no match keeps the current option", "Fabric", [["N", 0], ["z", 1000]], ["NeoForge", "NeoForge"]],
  ] as const)("%s", (_name, from, keys, expected) => {
    const state = { text: "", at: -Infinity };
    let current = named(from);
    const reached = keys.map(([key, at]) => {
      current = typeAhead(state, options, current, key, at)!;
      return current.textContent.trim();
    });
    expect(reached).toEqual(expected);
  });
});

describe("drop-down list placement", () => {
  const view = { width: 1280, height: 720 };
  const button = (top: number, left = 400, width = 200) => ({ top, bottom: top + 40, left, right: left + width });
  it.each<[string, number, number, "below" | "above", { side: string; top?: number; bottom?: number; maxHeight: number }]>([
    ["below when it fits", 100, 200, "below", { side: "below", top: 144, maxHeight: 568 }],
    ["above when there is no room below and more above", 600, 200, "below", { side: "above", bottom: 128, maxHeight: 584 }],
    ["above as asked, when it fits", 600, 200, "above", { side: "above", bottom: 128, maxHeight: 584 }],
    ["below when asked above but the top has less room", 40, 200, "above", { side: "below", top: 84, maxHeight: 628 }],
    ["on the asked side, cut to the window, when it has the more room", 300, 600, "below", { side: "below", top: 344, maxHeight: 368 }],
  ])("%s", (_name, top, natural, prefer, expected) => {
    expect(placeList(button(top), natural, 0, view, prefer, "stretch")).toEqual({ ...expected, left: 400, width: 200 });
  });

  it("lines a list of its own width up with the button's edge, inside the window", () => {
    expect(placeList(button(100, 400), 100, 288, view, "below", "start").left).toBe(400);
    expect(placeList(button(100, 400), 100, 176, view, "below", "end").left).toBe(424);
    expect(placeList(button(100, 1100), 100, 288, view, "below", "start").left).toBe(1280 - 288 - 8);
    expect(placeList(button(100, 0, 50), 100, 176, view, "below", "end").left).toBe(8);
  });
});
