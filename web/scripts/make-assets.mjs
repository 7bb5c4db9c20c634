// Draws the launcher's pictures and sounds into public/launcher-assets and the native window
// icon into native-icons/. The output depends only on this code, so every build has the same
// files and none of them needs to be kept in the repository.
import { existsSync, mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Canvas } from "./assets/raster.mjs";
import { encodePng } from "./assets/png.mjs";
import { encodeJpeg } from "./assets/jpeg.mjs";
import { encodeMp3, hushSound, notificationSound, tabSound } from "./assets/sounds.mjs";
import { GLYPHS, paintSkin } from "./assets/glyphs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const web = join(here, "..");
const assets = join(web, "public", "launcher-assets");
const nativeIcons = join(web, "native-icons");
const stamp = join(nativeIcons, ".stamp");

// Drawing takes a few seconds; skip it while the output is newer than every generator file.
const sources = [join(here, "make-assets.mjs"), ...readdirSync(join(here, "assets")).map((f) => join(here, "assets", f))];
if (existsSync(stamp) && existsSync(assets) && sources.every((f) => statSync(f).mtimeMs < statSync(stamp).mtimeMs)) {
  process.exit(0);
}
mkdirSync(join(assets, "sounds"), { recursive: true });
mkdirSync(nativeIcons, { recursive: true });

const SIZES = { "curseforge.png": [512, 512], "sponsor.png": [1000, 720] };

function drawGlyph(name, width, height) {
  const canvas = new Canvas(width, height);
  const scale = Math.min(width, height) / 64;
  const dx = (width - 64 * scale) / 2;
  const dy = (height - 64 * scale) / 2;
  GLYPHS[name]((shape, color) =>
    canvas.fill((x, y) => shape((x - dx) / scale, (y - dy) / scale), color),
  );
  return canvas;
}

for (const name of Object.keys(GLYPHS)) {
  const [w, h] = SIZES[name] ?? [64, 64];
  const canvas = drawGlyph(name, w, h);
  writeFileSync(join(assets, name), encodePng(w, h, canvas.rgba));
}

const skin = new Canvas(64, 64);
paintSkin(skin);
writeFileSync(join(assets, "steve.png"), encodePng(64, 64, skin.rgba));

const background = new Canvas(1280, 588);
background.gradient([10, 18, 40], [4, 6, 12]);
for (const [cx, cy, r, [red, green, blue, strength]] of [
  [260, 140, 420, [46, 204, 113, 0.22]],
  [1040, 420, 520, [59, 130, 246, 0.26]],
  [700, 80, 300, [168, 85, 247, 0.16]],
]) {
  // Soft glows: the colour fades smoothly from the centre to the rim.
  for (let y = 0; y < background.height; y++) {
    for (let x = 0; x < background.width; x++) {
      const d = Math.hypot(x - cx, y - cy) / r;
      if (d < 1) background.blend(x, y, red, green, blue, strength * (1 - d) ** 2);
    }
  }
}
writeFileSync(join(assets, "background.jpg"), encodeJpeg(1280, 588, background.rgba, 82));

for (const [name, sound] of [["notification.mp3", notificationSound], ["tab switch.mp3", tabSound], ["secret (shhh...).mp3", hushSound]]) {
  writeFileSync(join(assets, "sounds", name), encodeMp3(sound()));
}

for (const [file, size] of [["32x32.png", 32], ["128x128.png", 128], ["128x128@2x.png", 256]]) {
  writeFileSync(join(nativeIcons, file), encodePng(size, size, drawGlyph("icon.png", size, size).rgba));
}

writeFileSync(stamp, "");
