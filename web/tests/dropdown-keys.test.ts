import { describe, expect, it } from "vitest";
import { nextOption, typeAhead, TYPE_AHEAD_GAP_MS } from "../src/widgets/dropdown-keys";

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
