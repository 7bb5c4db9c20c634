// The launcher's pictures, drawn in a 64-unit box. Each entry paints one file through
// draw(shape, colour).
import { circle, line, minus, polygon, ring, roundRect, union } from "./raster.mjs";

const WHITE = [255, 255, 255, 0.94];
const BLACK = [12, 14, 20, 0.94];

function star(cx, cy, outer, inner, points = 5) {
  const pts = [];
  for (let i = 0; i < points * 2; i++) {
    const r = i % 2 ? inner : outer;
    const a = (Math.PI * i) / points - Math.PI / 2;
    pts.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return polygon(pts);
}

function gear(cx, cy) {
  const teeth = [];
  for (let i = 0; i < 8; i++) {
    const a = (Math.PI * i) / 4;
    teeth.push(line(cx + 14 * Math.cos(a), cy + 14 * Math.sin(a), cx + 23 * Math.cos(a), cy + 23 * Math.sin(a), 8));
  }
  return minus(union(circle(cx, cy, 17), ...teeth), circle(cx, cy, 7));
}

const person = (cx, top, scale = 1) =>
  union(circle(cx, top + 9 * scale, 9 * scale), roundRect(cx - 15 * scale, top + 21 * scale, 30 * scale, 20 * scale, 10 * scale));

const eye = () => minus(union(polygon([[6, 32], [20, 20], [44, 20], [58, 32], [44, 44], [20, 44]])), circle(32, 32, 10));

const arrowDown = (x, y0, y1) => union(line(x, y0, x, y1 - 4, 7), polygon([[x - 13, y1 - 14], [x + 13, y1 - 14], [x, y1]]));
const arrowUp = (x, y0, y1) => union(line(x, y0, x, y1 + 4, 7), polygon([[x - 13, y1 + 14], [x + 13, y1 + 14], [x, y1]]));

const tile = (c, color) => c(roundRect(2, 2, 60, 60, 14), color);
const badge = (c, color) => c(circle(32, 32, 29), color);

export const GLYPHS = {
  "icon.png": (c) => {
    c(roundRect(2, 2, 60, 60, 16), [22, 40, 90]);
    c(minus(roundRect(2, 2, 60, 60, 16), circle(64, 64, 52)), [46, 204, 113, 0.3]);
    c(union(ring(30, 30, 17, 7), line(38, 38, 50, 50, 8)), WHITE);
  },
  "play64.png": (c) => c(polygon([[18, 10], [54, 32], [18, 54]]), WHITE),
  "play.png": (c) => c(polygon([[18, 10], [54, 32], [18, 54]]), WHITE),
  "stop.png": (c) => c(roundRect(12, 12, 40, 40, 6), WHITE),
  "settings.png": (c) => c(gear(32, 32), WHITE),
  "group.png": (c) => {
    c(person(22, 10, 0.85), WHITE);
    c(person(42, 14, 0.85), [255, 255, 255, 0.7]);
  },
  "room.png": (c) => c(minus(polygon([[6, 30], [32, 8], [58, 30], [52, 30], [52, 56], [12, 56], [12, 30]]), roundRect(26, 38, 12, 18, 2)), WHITE),
  "mods.png": (c) => c(union(roundRect(10, 18, 36, 36, 6), circle(28, 14, 7), circle(50, 36, 7)), WHITE),
  "modpack_icon.png": (c) => {
    c(polygon([[32, 6], [58, 19], [32, 32], [6, 19]]), [120, 220, 160]);
    c(polygon([[6, 19], [32, 32], [32, 60], [6, 46]]), [60, 160, 110]);
    c(polygon([[58, 19], [32, 32], [32, 60], [58, 46]]), [40, 120, 85]);
  },
  "info.png": (c) => {
    badge(c, [59, 130, 246]);
    c(union(circle(32, 18, 4.5), roundRect(28, 26, 8, 24, 3)), WHITE);
  },
  "success.png": (c) => {
    badge(c, [34, 197, 94]);
    c(union(line(18, 33, 28, 43, 7), line(28, 43, 46, 22, 7)), WHITE);
  },
  "warn.png": (c) => {
    c(polygon([[32, 4], [62, 58], [2, 58]]), [234, 179, 8]);
    c(union(roundRect(28.5, 20, 7, 22, 3), circle(32, 50, 4)), BLACK);
  },
  "errorIcon.png": (c) => {
    badge(c, [239, 68, 68]);
    c(union(line(21, 21, 43, 43, 7), line(43, 21, 21, 43, 7)), WHITE);
  },
  "notiflication.png": (c) =>
    c(union(polygon([[16, 44], [18, 24], [24, 14], [32, 11], [40, 14], [46, 24], [48, 44], [54, 50], [10, 50]]), circle(32, 55, 5), circle(32, 9, 3.5)), WHITE),
  "folder.png": (c) => c(union(roundRect(6, 14, 24, 12, 4), roundRect(6, 20, 52, 34, 5)), WHITE),
  "file.png": (c) => c(minus(polygon([[14, 6], [40, 6], [52, 18], [52, 58], [14, 58]]), polygon([[38, 8], [38, 20], [50, 20]])), WHITE),
  "edit.png": (c) => c(union(line(18, 46, 46, 18, 10), polygon([[10, 54], [13, 42], [22, 51]])), WHITE),
  "export.png": (c) => c(union(arrowUp(32, 40, 6), minus(roundRect(8, 30, 48, 28, 6), roundRect(14, 30, 36, 22, 3))), WHITE),
  "copy.png": (c) => {
    c(minus(roundRect(20, 20, 36, 38, 6), roundRect(26, 26, 24, 26, 3)), WHITE);
    c(minus(roundRect(8, 6, 36, 38, 6), roundRect(14, 12, 24, 26, 3)), [255, 255, 255, 0.7]);
  },
  "delete.png": (c) => c(union(roundRect(8, 12, 48, 7, 3), roundRect(26, 6, 12, 8, 3), minus(roundRect(13, 22, 38, 36, 5), union(roundRect(21, 28, 5, 24, 2), roundRect(29.5, 28, 5, 24, 2), roundRect(38, 28, 5, 24, 2)))), WHITE),
  "add.png": (c) => c(union(line(32, 10, 32, 54, 9), line(10, 32, 54, 32, 9)), WHITE),
  "refresh.png": (c) => c(union(minus(ring(32, 32, 22, 7), polygon([[32, 32], [64, 0], [64, 26]])), polygon([[40, 4], [58, 12], [44, 26]])), WHITE),
  "download.png": (c) => c(union(arrowDown(32, 6, 44), roundRect(10, 50, 44, 7, 3)), WHITE),
  "search.png": (c) => c(union(ring(27, 27, 18, 7), line(40, 40, 56, 56, 9)), WHITE),
  "move.png": (c) =>
    c(union(line(32, 8, 32, 56, 6), line(8, 32, 56, 32, 6), polygon([[32, 2], [42, 14], [22, 14]]), polygon([[32, 62], [42, 50], [22, 50]]), polygon([[2, 32], [14, 22], [14, 42]]), polygon([[62, 32], [50, 22], [50, 42]])), WHITE),
  "weight.png": (c) => c(union(minus(ring(32, 16, 10, 6), roundRect(0, 22, 64, 42, 0)), polygon([[14, 24], [50, 24], [58, 56], [6, 56]])), WHITE),
  "pack_image.png": (c) => {
    c(minus(roundRect(6, 10, 52, 44, 6), roundRect(12, 16, 40, 32, 2)), WHITE);
    c(union(polygon([[12, 48], [26, 30], [36, 40], [44, 32], [52, 48]]), circle(42, 23, 4)), WHITE);
  },
  "help.png": (c) => {
    badge(c, [255, 255, 255, 0.2]);
    c(union(minus(ring(32, 24, 11, 6), polygon([[20, 26], [33, 26], [33, 40], [20, 40]])), line(33, 33, 33, 38, 6), circle(33, 47, 4)), WHITE);
  },
  "info_info.png": (c) => c(union(ring(32, 32, 27, 5), circle(32, 19, 4), roundRect(28.5, 27, 7, 20, 3)), WHITE),
  // The clear button's cross.
  "toggle_close.png": (c) => c(union(line(20, 20, 44, 44, 7), line(44, 20, 20, 44, 7)), WHITE),
  "favorite.png": (c) => c(star(32, 34, 28, 12), [250, 204, 21]),
  "clock.png": (c) => c(union(ring(32, 32, 27, 6), line(32, 32, 32, 16, 6), line(32, 32, 43, 38, 6)), WHITE),
  "list.png": (c) => c(union(roundRect(8, 12, 48, 8, 3), roundRect(8, 28, 48, 8, 3), roundRect(8, 44, 48, 8, 3)), WHITE),
  "list-black.png": (c) => c(union(roundRect(8, 12, 48, 8, 3), roundRect(8, 28, 48, 8, 3), roundRect(8, 44, 48, 8, 3)), BLACK),
  "grid.png": (c) => c(union(roundRect(8, 8, 21, 21, 4), roundRect(35, 8, 21, 21, 4), roundRect(8, 35, 21, 21, 4), roundRect(35, 35, 21, 21, 4)), WHITE),
  "grid-black.png": (c) => c(union(roundRect(8, 8, 21, 21, 4), roundRect(35, 8, 21, 21, 4), roundRect(8, 35, 21, 21, 4), roundRect(35, 35, 21, 21, 4)), BLACK),
  "show.png": (c) => c(union(eye(), circle(32, 32, 6)), WHITE),
  "hide.png": (c) => c(minus(union(eye(), circle(32, 32, 6), line(10, 54, 54, 10, 6)), line(14, 56, 56, 14, 3)), WHITE),
  "account.png": (c) => c(person(32, 8, 1.1), WHITE),
  "achivements.png": (c) => c(union(minus(roundRect(16, 8, 32, 26, 12), roundRect(16, 4, 32, 6, 0)), ring(16, 18, 8, 4), ring(48, 18, 8, 4), roundRect(28, 32, 8, 12, 2), roundRect(18, 44, 28, 8, 3)), [250, 204, 21]),
  "discord.png": (c) => {
    tile(c, [88, 101, 242]);
    c(minus(roundRect(12, 18, 40, 28, 12), union(circle(25, 32, 4.5), circle(39, 32, 4.5))), WHITE);
  },
  "ds.png": (c) => c(minus(roundRect(8, 16, 48, 32, 14), union(circle(24, 32, 5), circle(40, 32, 5))), [88, 101, 242]),
  "telegram.png": (c) => {
    badge(c, [34, 158, 217]);
    c(polygon([[12, 31], [50, 16], [43, 50], [31, 40], [26, 48], [25, 37]]), WHITE);
  },
  "Modrinth_Logo.png": (c) => c(union(ring(32, 32, 27, 6), minus(ring(32, 32, 16, 5), polygon([[32, 32], [64, 20], [64, 44]]))), [27, 217, 106]),
  "curseforge.png": (c) => c(polygon([[4, 22], [60, 22], [60, 30], [46, 40], [50, 52], [14, 52], [18, 40], [4, 30]]), [241, 100, 54]),
  "sponsor.png": (c) => c(star(32, 32, 30, 14), [250, 204, 21]),
};

// The default player skin, laid out as the game's 64 × 64 skin texture.
export function paintSkin(canvas) {
  const paint = (x, y, w, h, color) => canvas.fill(roundRect(x, y, w, h, 0), color);
  const skin = [198, 150, 110];
  const hair = [70, 45, 25];
  const shirt = [0, 168, 168];
  const pants = [60, 60, 160];
  const shoes = [80, 80, 80];
  paint(0, 0, 32, 16, skin);
  paint(8, 0, 8, 8, hair);
  paint(0, 8, 32, 2, hair);
  paint(9, 12, 2, 1, [255, 255, 255]);
  paint(13, 12, 2, 1, [255, 255, 255]);
  paint(10, 12, 1, 1, [60, 60, 160]);
  paint(14, 12, 1, 1, [60, 60, 160]);
  paint(16, 16, 24, 16, shirt);
  paint(40, 16, 16, 16, shirt);
  paint(40, 28, 16, 4, skin);
  paint(32, 48, 16, 16, shirt);
  paint(32, 60, 16, 4, skin);
  paint(0, 16, 16, 16, pants);
  paint(0, 28, 16, 4, shoes);
  paint(16, 48, 16, 16, pants);
  paint(16, 60, 16, 4, shoes);
}
