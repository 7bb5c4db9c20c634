import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { BANNER_FULL, LINES_USUAL, playRoom, type Room } from "../../state/play/room";

export interface PlayParts {
  screen: RefObject<HTMLDivElement | null>;
  recent: RefObject<HTMLElement | null>;
  controls: RefObject<HTMLElement | null>;
  console: RefObject<HTMLElement | null>;
}

const px = (value: string) => parseFloat(value) || 0;
const height = (element: Element | null | undefined) => element?.getBoundingClientRect().height ?? 0;

// The room of the play screen's parts in the scrolling area it fills, measured again whenever
// that area, the launch controls or the console change size. `banner` says whether banners are
// on, `console` whether the console shows and with its lines.
export function usePlayRoom(parts: PlayParts, banner: boolean, console: "none" | "frame" | "lines"): Room {
  const [room, setRoom] = useState<Room>({ banner: BANNER_FULL, rows: 2, lines: LINES_USUAL });
  const applied = useRef(room);
  applied.current = room;
  // The recent instances' sizes, kept from when they were last drawn (they may be left out).
  const recentSizes = useRef({ head: 30, row: 84, rowGap: 12 });
  useLayoutEffect(() => {
    const screen = parts.screen.current;
    const area = screen?.parentElement;
    if (!screen || !area) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const areaStyle = getComputedStyle(area);
      const screenStyle = getComputedStyle(screen);
      const available = area.clientHeight - px(areaStyle.paddingTop) - px(areaStyle.paddingBottom) - px(screenStyle.paddingBottom);
      const section = parts.recent.current;
      const grid = section?.lastElementChild;
      if (section && grid && section.getClientRects().length > 0) {
        recentSizes.current = {
          head: height(section.firstElementChild) + px(getComputedStyle(section).rowGap),
          row: height(grid.firstElementChild) || recentSizes.current.row,
          rowGap: px(getComputedStyle(grid).rowGap),
        };
      }
      // The console's frame is what it holds besides the lines, whose height is the one given.
      const frameHeight = height(parts.console.current) - (console === "lines" ? applied.current.lines : 0);
      const rem = px(getComputedStyle(document.documentElement).fontSize) || 16;
      // In a pane of the split view the banner keeps to its pane: at most 220 px or 42 % of it.
      const inPane = !!area.closest(".tab-pane-fill");
      const full = inPane ? Math.min(220, 0.42 * available) : BANNER_FULL;
      const next = playRoom({
        height: available,
        gap: px(screenStyle.rowGap),
        controls: height(parts.controls.current),
        console: console === "none" ? null : { frame: Math.max(0, frameHeight), lines: console === "lines" },
        recent: recentSizes.current,
        banner: banner ? { full, least: 7 * rem } : null,
      });
      const now = applied.current;
      if (next.banner !== now.banner || next.rows !== now.rows || next.lines !== now.lines) setRoom(next);
    };
    const later = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    measure();
    const observer = new ResizeObserver(later);
    for (const element of [area, parts.controls.current, parts.console.current]) if (element) observer.observe(element);
    return () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [parts.screen, parts.recent, parts.controls, parts.console, banner, console]);
  return room;
}
