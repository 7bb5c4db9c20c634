import { describe, expect, it } from "vitest";
import { formatMemoryMb, parseMemoryMb, runtimeLabel, validateJavaSettings, DEFAULT_JAVA_SETTINGS } from "../src/state/java-settings";
import { inThematicPeriod, searchSettings } from "../src/state/settings-screen/search";
import { hexToHsv, hsvToHex, normaliseHex, systemMemory } from "../src/state/settings-screen/values";
import { translate } from "../src/i18n";

describe("heap texts", () => {
  it.each([
    ["512m", 512],
    ["2gb", 2048],
    ["2 G", 2048],
    ["1024", 1024],
    ["", null],
    ["2.5G", "invalid"],
    ["0M", "invalid"],
    ["G", "invalid"],
  ])("%s", (text, mb) => expect(parseMemoryMb(text)).toBe(mb));

  it("shows whole gigabytes as G and the rest as M", () => {
    expect([formatMemoryMb(4096), formatMemoryMb(1536)]).toEqual(["4G", "1536M"]);
  });

  it("with 4 GiB, 4G over 3G names the limit rather than the order", () => {
    const v = validateJavaSettings({ ...DEFAULT_JAVA_SETTINGS, xms: "4G", xmx: "3G" }, 4);
    expect(v.general).toEqual({ key: "javaSettings.validation.maxAboveRecommended", values: { gb: 2 } });
  });
});

describe("runtime names", () => {
  it.each([
    [{ path: "/usr/lib/jvm/java-17-openjdk-amd64/bin/java", version: 'openjdk version "17.0.9" 2023-10-17', source: "PATH" }, "Java 17.0.9"],
    [{ path: "/opt/jdk8/bin/java", version: 'java version "1.8.0_402"', source: "JAVA_HOME" }, "Java 1.8.0_402"],
    [{ path: "/opt/odd/bin/java", version: " OpenJ9 build 42 ", source: "PATH" }, "OpenJ9 build 42"],
    [{ path: "/home/u/.local/share/Quarnel/game/runtimes/java-runtime-gamma/bin/java", version: "Java 17", source: "Mojang runtime" }, "Java 17"],
  ])("%#", (runtime, label) => expect(runtimeLabel(runtime)).toBe(label));
});

describe("search and colours", () => {
  it("hides the thematic toggle and its words after 1 November", () => {
    const text = (k: string) => translate("ru", k);
    expect(inThematicPeriod(new Date(2026, 10, 1))).toBe(true);
    expect(searchSettings("Тематическое", text, new Date(2026, 10, 2)).matches.size).toBe(0);
    expect([...searchSettings("Тематическое", text, new Date(2026, 9, 15)).matches]).toEqual(["launcher.disableThematicDecorations"]);
  });

  it("normalises hex and round-trips through HSV", () => {
    expect([normaliseHex("ABCDEF"), normaliseHex("#12345"), normaliseHex(" ")]).toEqual(["#abcdef", null, null]);
    expect(hsvToHex(hexToHsv("#2ecc71"))).toBe("#2ecc71");
  });
});

describe("system memory", () => {
  it.each([
    [15.6, 16],
    [1, 1],
    [128, 64],
    [0, 16],
    [0.4, 16],
    [-8, 16],
    [Number.NaN, 16],
    ["32", 16],
    [null, 16],
  ])("an answer of %s gives %s GiB", (answer, gb) => {
    expect(systemMemory(answer)).toBe(gb);
  });
});
