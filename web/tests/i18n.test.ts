import { describe, expect, it } from "vitest";
import { de } from "../src/i18n/de";
import { en } from "../src/i18n/en";
import { es } from "../src/i18n/es";
import { ru } from "../src/i18n/ru";
import { cacheSizeText } from "../src/state/settings-screen/values";
import { browserLanguage, fillPlaceholders, formatPlaytimeLong, formatPlaytimeShort, formatSize, localeTag, translate } from "../src/i18n";

function leaves(node: unknown, prefix = ""): Map<string, string> {
  const out = new Map<string, string>();
  for (const [key, value] of Object.entries(node as Record<string, unknown>)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.set(path, value);
    else for (const [k, v] of leaves(value, path)) out.set(k, v);
  }
  return out;
}
const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe("dictionaries", () => {
  const reference = leaves(ru);
  for (const [code, dictionary] of Object.entries({ en, de, es })) {
    it(`${code} has every Russian key with the same placeholders and nothing else`, () => {
      const other = leaves(dictionary);
      for (const [key, text] of reference) {
        expect(other.has(key), `${code} lacks ${key}`).toBe(true);
        expect(placeholders(other.get(key)!), `${code} ${key}`).toEqual(placeholders(text));
      }
      expect([...other.keys()].filter((k) => !reference.has(k))).toEqual([]);
    });
  }
});

// Texts that send the user to a control: each names it by the label the window shows it with.
describe("texts that name a control", () => {
  const named: [string, string[]][] = [
    ["productTour.steps.sidebar.body", ["app.sidebar.play", "app.sidebar.settings", "app.sidebar.mods", "app.sidebar.modpacks"]],
    ["productTour.steps.launch-controls.body", ["app.playAction.install", "app.playAction.play"]],
    ["productTour.steps.profiles.body", ["app.sidebar.modpacks"]],
    ["productTour.steps.mc-account.body", ["app.accounts.sidebarTooltip"]],
    ["productTour.steps.platform.body", ["app.accounts.sidebarTooltip"]],
    ["productTour.steps.finish.body", ["productTour.replay"]],
    ["onboarding.import.emptyHint", ["onboarding.import.scan", "app.sidebar.modpacks", "modpacks.actions.import"]],
  ];
  // A label the window writes in capitals (the play button) is named with a capital first.
  const asNamed = (label: string) => (label === label.toUpperCase() ? label[0] + label.slice(1).toLowerCase() : label);
  for (const language of ["ru", "en", "de", "es"])
    it.each(named)(`${language}: %s`, (key, labels) => {
      for (const label of labels) expect(translate(language, key), label).toContain(asNamed(translate(language, label)));
    });
});

describe("translate", () => {
  it.each([
    ["fr", "common.yes", undefined, "Да"],
    ["en", "no.such.key", undefined, "no.such.key"],
    ["en", "common", undefined, "common"],
    ["en", "common.format.modsCount", { count: null }, "Mods: "],
    ["en", "common.format.modsCount", undefined, "Mods: {{count}}"],
    ["de", "app.errors.launchError", { msg: "x" }, "Startfehler: x"],
    ["ru", "app.gameConsole.windowTitle", { name: "Мир" }, 'Консоль "Мир"'],
  ])("%s %s", (language, key, values, text) => {
    expect(translate(language, key, values as Record<string, unknown> | undefined)).toBe(text);
  });

  it("leaves placeholders that are not words", () => {
    expect(fillPlaceholders("{{a-b}} {{x}} {{y}}", { x: 1, y: undefined })).toBe("{{a-b}} 1 ");
  });
});

describe("formats", () => {
  it.each([
    [0, undefined, "0 MB"],
    [0, "bytes", "0 B"],
    [Number.NaN, undefined, "0 MB"],
    [1023, undefined, "1023 B"],
    [1024, undefined, "1.0 KB"],
    [1572864, undefined, "1.5 MB"],
    [5 * 1024 ** 4, undefined, "5120.0 GB"],
  ])("size %s", (bytes, zeroAt, text) => {
    expect(formatSize("en", bytes, zeroAt as "bytes" | undefined)).toBe(text);
  });

  // One decimal after a point in every language; large figures are not grouped.
  it.each([
    ["ru", 1024, "1.0 КБ"],
    ["de", 1572864, "1.5 MB"],
    ["es", 5 * 1024 ** 4, "5120.0 GB"],
    ["ru", 1023, "1023 Б"],
  ])("size in %s of %s", (language, bytes, text) => {
    expect(formatSize(language, bytes)).toBe(text);
  });

  it("the cache size takes a point too", () => {
    expect([cacheSizeText(1.25 * 1024 ** 2), cacheSizeText(3 * 1024 ** 3)]).toEqual([
      { key: "settings.launcher.cache.mb", value: "1.3" },
      { key: "settings.launcher.cache.gb", value: "3.0" },
    ]);
  });

  // The German and Spanish texts are ours: a count reads right for one and for many.
  it.each([
    ["de", "play.home.modsCount", "Mods: 1", "Mods: 5"],
    ["es", "play.home.modsCount", "Mods: 1", "Mods: 5"],
    ["de", "common.format.modsMeta", "Mods: 1", "Mods: 5"],
    ["es", "common.format.modsMeta", "Mods: 1", "Mods: 5"],
    ["de", "modpacks.exportModal.overrideFiles", "Dateien in overrides: 1", "Dateien in overrides: 5"],
    ["es", "modpacks.exportModal.overrideFiles", "Archivos en overrides: 1", "Archivos en overrides: 5"],
    ["es", "javaSettings.toast.reinstallOk", "Java reinstalado (runtimes: 1).", "Java reinstalado (runtimes: 5)."],
  ])("%s %s", (language, key, one, many) => {
    expect([translate(language, key, { count: 1 }), translate(language, key, { count: 5 })]).toEqual([one, many]);
  });

  it.each([
    [59, "0m", "0m 59s"],
    [3599, "59m", "59m 59s"],
    [3600, "1h 0m", "1h"],
    [3660, "1h 1m", "1h 1m"],
    [90061, "25h 1m", "1d 1h 1m"],
    [0, "0m", "0m 0s"],
    [-5, "0m", "0m 0s"],
  ])("play time %s", (seconds, short, long) => {
    expect(formatPlaytimeShort("en", seconds)).toBe(short);
    expect(formatPlaytimeLong("en", seconds)).toBe(long);
  });

  it("maps languages to locales and browsers to languages", () => {
    expect(["ru", "de", "es", "en", "fr"].map(localeTag)).toEqual(["ru-RU", "de-DE", "es-ES", "en-US", "en-US"]);
    expect(["de-AT", "es", "en-GB", "pt-BR", undefined].map(browserLanguage)).toEqual(["de", "es", "en", "ru", "ru"]);
  });
});
