// How the play screen shares its height: the launch controls and the console stay, the banner
// gives way first, then the recent instances' second row, the console's usual lines, the first row.
import { describe, expect, it } from "vitest";
import { playRoom, type RoomInput } from "../src/state/play/room";

// The parts as the window draws them: 16 px apart, the recent instances' heading and rows, a
// console frame of 82 px, the banner of 260 px at most and 112 px at least.
const parts = (height: number, controls: number, console: "none" | "frame" | "lines", banner = true): RoomInput => ({
  height,
  gap: 16,
  controls,
  console: console === "none" ? null : { frame: 82, lines: console === "lines" },
  recent: { head: 30, row: 84, rowGap: 12 },
  banner: banner ? { full: 260, least: 112 } : null,
});

describe("the play screen's room", () => {
  it.each([
    ["1280x720 with the console", parts(656, 96, "lines"), { banner: null, rows: 2, lines: 236 }],
    ["1280x720 without it", parts(656, 96, "none"), { banner: 260, rows: 2, lines: 0 }],
    ["1280x720, the console collapsed", parts(656, 96, "frame"), { banner: 220, rows: 2, lines: 0 }],
    ["960x600 with the console", parts(536, 96, "lines"), { banner: null, rows: 1, lines: 212 }],
    ["960x600 without it", parts(536, 96, "none"), { banner: 198, rows: 2, lines: 0 }],
    ["640x480 with the console and the controls on two rows", parts(416, 168, "lines"), { banner: null, rows: 0, lines: 150 }],
    ["640x480 without it", parts(416, 168, "none"), { banner: null, rows: 2, lines: 0 }],
    ["a tall window: the console takes what the banner leaves", parts(1000, 96, "lines"), { banner: 260, rows: 2, lines: 304 }],
    ["a tall window without banners", parts(900, 96, "lines", false), { banner: null, rows: 2, lines: 480 }],
    ["lower than the controls and the console's least", parts(200, 168, "lines"), { banner: null, rows: 0, lines: 66 }],
  ])("%s", (_, input, room) => {
    expect(playRoom(input)).toEqual(room);
  });
});
