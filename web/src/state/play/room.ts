// How the play screen shares its height. The launch controls and the console (its header, hint
// and a few lines) always stay in view; when the window is too low for the rest, the parts give
// way in this order: the news banner first (shrunk to its least, then left out), then the recent
// instances' second row, the console's lines beyond their usual height, and last the recent
// instances' first row. What nothing else takes goes to the console's lines.

export const LINES_USUAL = 176;
// Three lines.
export const LINES_LEAST = 66;
export const BANNER_FULL = 260;

export interface RoomInput {
  // The screen's height and the gap between its parts.
  height: number;
  gap: number;
  controls: number;
  // The console's header and hint, and whether its lines show; null without a console.
  console: { frame: number; lines: boolean } | null;
  // The recent instances' heading with the gap under it, a row of cards, the gap between rows.
  recent: { head: number; row: number; rowGap: number };
  // The banner's largest and least height; null while banners are off.
  banner: { full: number; least: number } | null;
}

export interface Room {
  // The banner's height, or null when it is left out.
  banner: number | null;
  rows: 0 | 1 | 2;
  // The console lines' height (0 without them).
  lines: number;
}

export function playRoom({ height, gap, controls, console, recent, banner }: RoomInput): Room {
  let left = height - controls;
  const take = (size: number) => {
    if (size > left) return false;
    left -= size;
    return true;
  };
  let lines = 0;
  if (console) {
    left -= gap + console.frame;
    if (console.lines) {
      lines = LINES_LEAST;
      left -= LINES_LEAST;
    }
  }
  let rows: Room["rows"] = take(gap + recent.head + recent.row) ? 1 : 0;
  if (console?.lines && left > 0) {
    const more = Math.min(LINES_USUAL - LINES_LEAST, left);
    lines += more;
    left -= more;
  }
  if (rows === 1 && take(recent.rowGap + recent.row)) rows = 2;
  let shownBanner: number | null = null;
  if (banner && left - gap >= banner.least) {
    shownBanner = Math.floor(Math.min(banner.full, left - gap));
    left -= shownBanner + gap;
  }
  if (console?.lines && left > 0) lines += left;
  return { banner: shownBanner, rows, lines: Math.floor(lines) };
}
