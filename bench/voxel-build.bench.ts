// Building the skin viewer's voxel outer layer: the boxes of every part and their merged meshes,
// for a 64 px and a 128 px skin whose outer layer is fully opaque (the most boxes a skin has).
// Run from web/: npx vitest bench --run --dir ../bench
import { bench, describe } from "vitest";
import { voxelBoxes, type SkinPixels } from "../web/src/state/skins/voxel";
import { voxelGeometry } from "../web/src/widgets/skin-viewer/voxel-mesh";

function opaqueSkin(width: number): SkinPixels {
  const data = new Uint8ClampedArray(width * width * 4);
  for (let i = 0; i < data.length; i += 4) data.set([(i / 4) % 256, 90, 200, 255], i);
  return { width, height: width, data };
}

describe.each([64, 128])("%i px skin", (width) => {
  const skin = opaqueSkin(width);
  bench("boxes and merged meshes of every part", () => {
    for (const { boxes } of voxelBoxes(skin, false)) if (boxes.length) voxelGeometry(boxes).dispose();
  });
});
