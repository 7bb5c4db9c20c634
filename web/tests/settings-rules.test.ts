import { describe, expect, it } from "vitest";
import { formatMemoryMb, parseMemoryMb, runtimeLabel, validateJavaSettings, DEFAULT_JAVA_SETTINGS } from "../src/state/java-settings";
import { inThematicPeriod, searchSettings } from "../src/state/settings-screen/search";
import { commitWindowSize, hexToHsv, hsvToHex, normaliseHex, systemMemory } from "../src/state/settings-screen/values";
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

describe("window size", () => {
  const refuse = (width: unknown, height: unknown) => ({ kind: "refuse", width, height });
  const out = (value: string) => ({ key: "outOfRange", value });
  const missing = { key: "missing", value: "" };
  it.each([
    ["1280", "720", { kind: "set", width: 1280, height: 720 }],
    [" 320 ", "7680", { kind: "set", width: 320, height: 7680 }],
    ["1280.4", "720,6", { kind: "set", width: 1280, height: 721 }],
    ["", " ", { kind: "clear" }],
    // Out of bounds is refused with what was typed, never moved to a bound.
    ["100", "100", refuse(out("100"), out("100"))],
    ["99999", "720", refuse(out("99999"), null)],
    ["-5", "600", refuse(out("-5"), null)],
    ["1280", "99999999", refuse(null, out("99999999"))],
    ["319.4", "7680.6", refuse(out("319.4"), out("7680.6"))],
    ["abc", "1e3", refuse({ key: "notNumber", value: "abc" }, { key: "notNumber", value: "1e3" })],
    ["", "600", refuse(missing, null)],
    ["-5", "", refuse(out("-5"), missing)],
  ])("%s × %s", (width, height, expected) => {
    expect(commitWindowSize(width, height)).toEqual(expected);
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
