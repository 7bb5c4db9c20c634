// The interface sounds in a real browser: each file decodes to a sound one can hear, and the
// settings screen's tabs play the tab sound while the interface sounds are on.
import { describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { harnessForFile, ok } from "./harness";
import { baseAnswers, SETTINGS } from "./fixture";

const harness = harnessForFile();

const SOUNDS: [string, number, number][] = [
  // file, shortest and longest duration in seconds
  ["notification.mp3", 0.4, 0.9],
  ["tab%20switch.mp3", 0.06, 0.3],
  ["secret%20(shhh...).mp3", 0.8, 1.5],
];

// Every play() of the page's audio elements, by file name.
const recordPlays = async (context: BrowserContext) => {
  await context.addInitScript(() => {
    const played: string[] = [];
    (window as unknown as { __played: string[] }).__played = played;
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
      played.push(decodeURIComponent(this.src.split("/").pop() ?? ""));
      return play.call(this);
    };
  });
};
const played = (page: Page) => page.evaluate(() => (window as unknown as { __played: string[] }).__played.splice(0));

describe("interface sounds", () => {
  it("each sound decodes to an audible sound of its length", async () => {
    const page = await harness.open(baseAnswers());
    for (const [file, shortest, longest] of SOUNDS) {
      const measured = await page.evaluate(async (url) => {
        const data = await (await fetch(url)).arrayBuffer();
        const audio = await new OfflineAudioContext(1, 48000, 48000).decodeAudioData(data);
        const samples = audio.getChannelData(0);
        let peak = 0;
        let energy = 0;
        for (const v of samples) {
          peak = Math.max(peak, Math.abs(v));
          energy += v * v;
        }
        return { duration: audio.duration, peak, rms: Math.sqrt(energy / samples.length) };
      }, `/launcher-assets/sounds/${file}`);
      console.log(`${decodeURIComponent(file)}: ${measured.duration.toFixed(3)} s, peak ${(20 * Math.log10(measured.peak)).toFixed(1)} dBFS, RMS ${(20 * Math.log10(measured.rms)).toFixed(1)} dBFS`);
      expect(measured.duration, file).toBeGreaterThan(shortest);
      expect(measured.duration, file).toBeLessThan(longest);
      // Near full scale in the file: the page plays it at 0.05 to 0.22.
      expect(measured.peak, file).toBeGreaterThan(0.5);
      expect(measured.rms, file).toBeGreaterThan(0.05);
    }
  });

  it("the settings screen's bottom tabs and game sub-tabs play the tab sound, and nothing with sounds off", async () => {
    for (const sounds of [true, false]) {
      const page = await harness.open(baseAnswers({ get_settings: ok({ ...SETTINGS, ui_sounds_enabled: sounds }) }), { setup: recordPlays });
      await page.locator('[data-tab="settings"]').click();
      await page.getByTestId("screen-settings").waitFor();
      await played(page);
      const bar = page.getByTestId("settings-tabs");
      await bar.getByRole("button", { name: "Лаунчер" }).click();
      await bar.getByRole("button", { name: "Лаунчер" }).click();
      await bar.getByRole("button", { name: "Игра" }).click();
      const java = page.getByTestId("settings-subtabs").getByRole("button", { name: "Java" });
      await java.click();
      await expect.poll(() => java.getAttribute("aria-pressed")).toBe("true");
      // The active tab pressed again changes nothing and sounds nothing; with sounds off, no
      // sound at all (the screen's own notices included).
      const heard = await played(page);
      if (sounds) expect(heard.filter((f) => f === "tab switch.mp3")).toHaveLength(3);
      else expect(heard).toEqual([]);
    }
  });
});
