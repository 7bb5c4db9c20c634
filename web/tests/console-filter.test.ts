import { describe, expect, it } from "vitest";
import { BURST_LENGTH, ConsoleFilter, isInstallPhaseLine } from "../src/state/console/filter";

describe("console filter", () => {
  it.each([
    ["a plain line", "stdout", "Fake game ready", true],
    ["an INFO line without keywords", "stdout", `[12:00:00] [main/INFO]: ${"x".repeat(150)}`, false],
    ["a short untagged line", "stdout", "y".repeat(150), true],
    ["a long untagged line", "stdout", "y".repeat(250), false],
    ["stderr without a time stamp", "stderr", "anything at all", true],
    ["noise", "stdout", "SLF4J: No providers were found.", false],
    ["white space", "stdout", "   ", false],
    ["launcher LWJGL natives line", "stdout", "[Launch] LWJGL natives dir: /x", false],
    ["other launcher lines", "stdout", "[Launch] Java: /usr/bin/java", true],
    ["a stack frame", "stdout", "\tat net.minecraft.Main.main(Main.java:1)", true],
    ["a WARN level", "stdout", "[12:00:00] [Render thread/WARN]: odd", true],
    ["a milestone", "stdout", "[12:00:00] [main/INFO]: Loading Minecraft 1.20.1", true],
    ["a Russian error stem", "stdout", "[12:00:00] [main/INFO]: Произошла ошибка загрузки", true],
    ["a Russian warning stem", "stdout", "[12:00:00] [main/INFO]: Получено предупреждение", true],
    ["a DEBUG line", "stdout", "[12:00:00] [main/DEBUG]: detail", false],
  ])("%s", (_name, source, line, kept) => {
    expect(new ConsoleFilter().keep(line, source as "stdout" | "stderr")).toBe(kept);
  });

  it("keeps a burst of otherwise dropped lines after an error", () => {
    const filter = new ConsoleFilter();
    const chatter = "[12:00:00] [main/INFO]: chatter";
    expect(filter.keep(chatter, "stdout")).toBe(false);
    expect(filter.keep("[12:00:00] [main/ERROR]: broken", "stdout")).toBe(true);
    const kept = Array.from({ length: BURST_LENGTH + 1 }, () => filter.keep(chatter, "stdout"));
    expect(kept.filter(Boolean)).toHaveLength(BURST_LENGTH);
    expect(kept[BURST_LENGTH]).toBe(false);
    filter.keep("[12:00:00] [main/ERROR]: again", "stdout");
    filter.resetBurst();
    expect(filter.keep(chatter, "stdout")).toBe(false);
  });

  it("tells install lines", () => {
    expect(["[Vanilla] x", "[Fabric] y  ", "[Launch] z", " [Forge] w"].map(isInstallPhaseLine)).toEqual([true, true, false, false]);
  });
});
