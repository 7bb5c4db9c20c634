import { describe, expect, it } from "vitest";
import { LAYER_THICKNESS, voxelBoxes, type PartVoxels, type SkinPixels } from "../src/state/skins/voxel";

function skin(width: number, paint: (x: number, y: number) => number[] | null = () => null): SkinPixels {
  const data = new Uint8ClampedArray(width * width * 4);
  for (let y = 0; y < width; y++)
    for (let x = 0; x < width; x++) {
      const c = paint(x, y);
      if (c) data.set(c, (y * width + x) * 4);
    }
  return { width, height: width, data };
}

const count = (parts: PartVoxels[]) => Object.fromEntries(parts.map((p) => [p.part, p.boxes.length]));
const opaque = () => [200, 100, 50, 255];

describe("voxel outer layer", () => {
  it.each([
    ["classic", false, 4, 224],
    ["slim", true, 3, 192],
  ])("a %s skin builds %d-texel-wide arm layers", (_, slim, armWidth, armBoxes) => {
    const parts = voxelBoxes(skin(64, opaque), slim);
    expect(count(parts)).toEqual({ head: 384, body: 352, rightArm: armBoxes, leftArm: armBoxes, rightLeg: 224, leftLeg: 224 });
    const arm = parts.find((p) => p.part === "rightArm")!.boxes;
    const side = Math.max(...arm.map((b) => b.x));
    expect(side).toBeCloseTo(armWidth / 2 + LAYER_THICKNESS / 2);
    const front = arm.filter((b) => b.sz === LAYER_THICKNESS && b.z > 0);
    expect(new Set(front.map((b) => b.x)).size).toBe(armWidth);
  });

  it("a transparent outer layer gives no boxes at all", () => {
    // Only the inner layer (the face at 8,8) is painted.
    const parts = voxelBoxes(skin(64, (x, y) => (x >= 8 && x < 16 && y >= 8 && y < 16 ? opaque() : null)), false);
    expect(parts.every((p) => p.boxes.length === 0)).toBe(true);
  });

  it("places a texel on its face, beside the part, in its colour; the head is raised by 4", () => {
    // The hat's front face starts at (40, 8); its top-left texel is the wearer's top right.
    const parts = voxelBoxes(skin(64, (x, y) => (x === 40 && y === 8 ? [1, 2, 3, 255] : null)), false);
    expect(count(parts).head).toBe(1);
    expect(parts[0].boxes[0]).toEqual({ x: -3.5, y: 7.5, z: 4 + LAYER_THICKNESS / 2, sx: 1, sy: 1, sz: LAYER_THICKNESS, r: 1, g: 2, b: 3 });
  });

  it("skips texels with alpha below 8", () => {
    const parts = voxelBoxes(skin(64, (x, y) => (y === 36 && x === 20 ? [9, 9, 9, 7] : y === 36 && x === 21 ? [9, 9, 9, 8] : null)), false);
    expect(count(parts).body).toBe(1);
    expect(parts[1].boxes[0].x).toBeCloseTo(21 - 20 + 0.5 - 4);
  });

  it("samples a 128-wide skin at the centre of each texel's 2x2 block", () => {
    const centre = voxelBoxes(skin(128, (x, y) => (x === 81 && y === 17 ? opaque() : null)), false);
    expect(count(centre).head).toBe(1);
    const corner = voxelBoxes(skin(128, (x, y) => (x === 80 && y === 16 ? opaque() : null)), false);
    expect(count(corner).head).toBe(0);
  });
});
