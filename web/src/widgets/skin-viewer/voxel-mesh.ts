// The voxel outer layer as one mesh per body part: the boxes of a part are written straight into
// one geometry with vertex colours, so a skin costs six draw calls, not thousands.
import { BufferAttribute, BufferGeometry, Color, DoubleSide, Mesh, MeshStandardMaterial, SRGBColorSpace } from "three";
import type { VoxelBox } from "../../state/skins/voxel";

export const VOXEL_MESH_NAME = "skin-layer-3d";

// sRGB byte -> linear colour component, as three expects vertex colours.
const LINEAR = Array.from({ length: 256 }, (_, i) => new Color().setRGB(i / 255, 0, 0, SRGBColorSpace).r);

// Each face: its normal axis and sign, and its four corners as unit-cube signs.
const FACES: [number[], number[][]][] = [
  [[1, 0, 0], [[1, -1, 1], [1, -1, -1], [1, 1, -1], [1, 1, 1]]],
  [[-1, 0, 0], [[-1, -1, -1], [-1, -1, 1], [-1, 1, 1], [-1, 1, -1]]],
  [[0, 1, 0], [[-1, 1, 1], [1, 1, 1], [1, 1, -1], [-1, 1, -1]]],
  [[0, -1, 0], [[-1, -1, -1], [1, -1, -1], [1, -1, 1], [-1, -1, 1]]],
  [[0, 0, 1], [[-1, -1, 1], [1, -1, 1], [1, 1, 1], [-1, 1, 1]]],
  [[0, 0, -1], [[1, -1, -1], [-1, -1, -1], [-1, 1, -1], [1, 1, -1]]],
];

export function voxelGeometry(boxes: VoxelBox[]): BufferGeometry {
  const vertices = boxes.length * 24;
  const positions = new Float32Array(vertices * 3);
  const normals = new Float32Array(vertices * 3);
  const colors = new Float32Array(vertices * 3);
  const index = vertices > 65535 ? new Uint32Array(boxes.length * 36) : new Uint16Array(boxes.length * 36);
  let v = 0;
  let i = 0;
  for (const box of boxes) {
    const hx = box.sx / 2;
    const hy = box.sy / 2;
    const hz = box.sz / 2;
    const r = LINEAR[box.r];
    const g = LINEAR[box.g];
    const b = LINEAR[box.b];
    for (const [normal, corners] of FACES) {
      const first = v;
      for (const [cx, cy, cz] of corners) {
        const o = v * 3;
        positions[o] = box.x + cx * hx;
        positions[o + 1] = box.y + cy * hy;
        positions[o + 2] = box.z + cz * hz;
        normals[o] = normal[0];
        normals[o + 1] = normal[1];
        normals[o + 2] = normal[2];
        colors[o] = r;
        colors[o + 1] = g;
        colors[o + 2] = b;
        v++;
      }
      index[i++] = first;
      index[i++] = first + 1;
      index[i++] = first + 2;
      index[i++] = first;
      index[i++] = first + 2;
      index[i++] = first + 3;
    }
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(positions, 3));
  geometry.setAttribute("normal", new BufferAttribute(normals, 3));
  geometry.setAttribute("color", new BufferAttribute(colors, 3));
  geometry.setIndex(new BufferAttribute(index, 1));
  return geometry;
}

export function voxelMesh(boxes: VoxelBox[]): Mesh {
  const material = new MeshStandardMaterial({ vertexColors: true, roughness: 0.85, metalness: 0.02, flatShading: true, side: DoubleSide });
  const mesh = new Mesh(voxelGeometry(boxes), material);
  mesh.name = VOXEL_MESH_NAME;
  mesh.frustumCulled = false;
  return mesh;
}

export function disposeMesh(mesh: Mesh): void {
  mesh.removeFromParent();
  mesh.geometry.dispose();
  (mesh.material as MeshStandardMaterial).dispose();
}
