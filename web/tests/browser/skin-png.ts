// Small PNG skins for the browser tests, as data URLs: a body colour with a coloured hat layer.
import { deflateSync } from "node:zlib";

const CRC = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function chunk(type: string, data: Buffer): Buffer {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "latin1");
  data.copy(out, 8);
  let c = 0xffffffff;
  for (const b of out.subarray(4, 8 + data.length)) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  out.writeUInt32BE((c ^ 0xffffffff) >>> 0, 8 + data.length);
  return out;
}

export function png(width: number, height: number, paint: (x: number, y: number) => [number, number, number, number]): string {
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) rows.set(paint(x, y), y * (width * 4 + 1) + 1 + x * 4);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const bytes = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
  return `data:image/png;base64,${bytes.toString("base64")}`;
}

// A 64 x 64 skin: `body` on the inner layer with two eyes, and a `hat` cap on the head's outer
// layer (its top and the upper rows of its sides).
export function skinPng(body: [number, number, number], hat: [number, number, number] | null): string {
  return png(64, 64, (x, y) => {
    if (hat && x >= 32 && y < 10) return [...hat, 255];
    if (y === 12 && (x === 9 || x === 13)) return [255, 255, 255, 255];
    if (y === 12 && (x === 10 || x === 14)) return [40, 40, 120, 255];
    if ((y < 16 && x < 32) || (y >= 16 && y < 32) || (y >= 48 && x >= 16 && x < 48)) return [...body, 255];
    return [0, 0, 0, 0];
  });
}

export const capePng = (color: [number, number, number]) => png(64, 32, () => [...color, 255]);
