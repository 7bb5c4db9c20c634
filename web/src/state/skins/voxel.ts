// The skin's outer layer as raised voxels: every opaque texel of a part's outer-layer faces
// becomes one small box just outside the part, so hats, sleeves and jackets have depth.

export type PartName = "head" | "body" | "rightArm" | "leftArm" | "rightLeg" | "leftLeg";

export interface SkinPixels {
  width: number;
  height: number;
  // RGBA, row by row.
  data: Uint8ClampedArray | Uint8Array;
}

// Centre and size in texture units relative to the part's centre, and the texel's sRGB colour.
export interface VoxelBox {
  x: number;
  y: number;
  z: number;
  sx: number;
  sy: number;
  sz: number;
  r: number;
  g: number;
  b: number;
}

export interface PartVoxels {
  part: PartName;
  boxes: VoxelBox[];
}

export const LAYER_THICKNESS = 0.55;
const MIN_ALPHA = 8;

interface PartLayout {
  part: PartName;
  u: number;
  v: number;
  w: number;
  h: number;
  d: number;
  raise: number;
}

const layouts = (armWidth: number): PartLayout[] => [
  { part: "head", u: 32, v: 0, w: 8, h: 8, d: 8, raise: 4 },
  { part: "body", u: 16, v: 32, w: 8, h: 12, d: 4, raise: 0 },
  { part: "rightArm", u: 40, v: 32, w: armWidth, h: 12, d: 4, raise: 0 },
  { part: "leftArm", u: 48, v: 48, w: armWidth, h: 12, d: 4, raise: 0 },
  { part: "rightLeg", u: 0, v: 32, w: 4, h: 12, d: 4, raise: 0 },
  { part: "leftLeg", u: 0, v: 48, w: 4, h: 12, d: 4, raise: 0 },
];

type Place = (c: number, r: number) => [number, number, number];

interface Face {
  fx: number;
  fy: number;
  cols: number;
  rows: number;
  size: [number, number, number];
  place: Place;
}

function faces({ u, v, w, h, d }: PartLayout): Face[] {
  const t = LAYER_THICKNESS;
  const side: [number, number, number] = [t, 1, 1];
  const flat: [number, number, number] = [1, 1, t];
  const cap: [number, number, number] = [1, t, 1];
  return [
    { fx: u + d, fy: v, cols: w, rows: d, size: cap, place: (c, r) => [c + 0.5 - w / 2, h / 2 + t / 2, r + 0.5 - d / 2] },
    { fx: u + d + w, fy: v, cols: w, rows: d, size: cap, place: (c, r) => [c + 0.5 - w / 2, -h / 2 - t / 2, r + 0.5 - d / 2] },
    { fx: u, fy: v + d, cols: d, rows: h, size: side, place: (c, r) => [-w / 2 - t / 2, h / 2 - (r + 0.5), c + 0.5 - d / 2] },
    { fx: u + d, fy: v + d, cols: w, rows: h, size: flat, place: (c, r) => [c + 0.5 - w / 2, h / 2 - (r + 0.5), d / 2 + t / 2] },
    { fx: u + d + w, fy: v + d, cols: d, rows: h, size: side, place: (c, r) => [w / 2 + t / 2, h / 2 - (r + 0.5), d / 2 - (c + 0.5)] },
    { fx: u + 2 * d + w, fy: v + d, cols: w, rows: h, size: flat, place: (c, r) => [w / 2 - (c + 0.5), h / 2 - (r + 0.5), -d / 2 - t / 2] },
  ];
}

// The boxes of every part; a part whose outer layer is transparent has none.
export function voxelBoxes(pixels: SkinPixels, slim: boolean): PartVoxels[] {
  const scale = Math.max(1, Math.round(pixels.width / 64));
  const half = Math.floor(scale / 2);
  const { width, height, data } = pixels;
  return layouts(slim ? 3 : 4).map((layout) => {
    const boxes: VoxelBox[] = [];
    for (const face of faces(layout)) {
      for (let r = 0; r < face.rows; r++) {
        const py = Math.floor((face.fy + r) * scale) + half;
        if (py >= height) continue;
        for (let c = 0; c < face.cols; c++) {
          const px = Math.floor((face.fx + c) * scale) + half;
          if (px >= width) continue;
          const i = (py * width + px) * 4;
          if (data[i + 3] < MIN_ALPHA) continue;
          const [x, y, z] = face.place(c, r);
          boxes.push({ x, y: y + layout.raise, z, sx: face.size[0], sy: face.size[1], sz: face.size[2], r: data[i], g: data[i + 1], b: data[i + 2] });
        }
      }
    }
    return { part: layout.part, boxes };
  });
}
