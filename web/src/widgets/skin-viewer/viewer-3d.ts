// The 3D player on our canvas, with skinview3d and three in this bundle of their own, loaded
// when the viewer is first shown.
import { DirectionalLight, HemisphereLight, PointLight, type Light, type Mesh, type Texture } from "three";
import { IdleAnimation, SkinViewer, type PlayerObject } from "skinview3d";
import { viewerZoom } from "../../state/skins/viewer-zoom";
import { voxelBoxes, type PartName } from "../../state/skins/voxel";
import { watchPageSeen } from "../page-shown";
import { FramePacer } from "./frame-pacer";
import { disposeMesh, VOXEL_MESH_NAME, voxelMesh } from "./voxel-mesh";

export const MIN_WIDTH = 280;
export const MIN_HEIGHT = 360;

export interface Viewer3d {
  // Shows a decoded skin: ears hidden, arm model detected, outer layer in voxels.
  showSkin(skin: ImageBitmap): void;
  showCape(cape: ImageBitmap | null): void;
  // The pointer over the panel, each axis in -1 ... 1.
  point(x: number, y: number): void;
  resize(width: number, height: number): void;
  dispose(): void;
}

function addLights(viewer: SkinViewer): Light[] {
  const hemisphere = new HemisphereLight(0xf4f7ff, 0x1a1c24, 1.15);
  const key = new DirectionalLight(0xfff5e8, 1.85);
  key.position.set(-2.4, 5.6, 4.6);
  const rim = new DirectionalLight(0xb8d4ff, 0.95);
  rim.position.set(3.6, 2.2, -1.2);
  const fill = new PointLight(0xffffff, 0.45, 18, 2);
  fill.position.set(0, 3.2, 6.5);
  const lights = [hemisphere, key, rim, fill];
  viewer.scene.add(...lights);
  return lights;
}

function voxelLayer(player: PlayerObject, canvas: HTMLCanvasElement): void {
  const skin = player.skin;
  for (const m of collect(skin)) disposeMesh(m);
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context || canvas.width === 0) return;
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
  const parts = voxelBoxes(pixels, skin.modelType === "slim");
  let any = false;
  for (const { part, boxes } of parts) {
    const body = skin[part as PartName];
    if (boxes.length === 0) {
      body.outerLayer.visible = true;
      continue;
    }
    any = true;
    body.outerLayer.parent?.add(voxelMesh(boxes));
    body.outerLayer.visible = false;
  }
  if (!any) skin.setOuterLayerVisible(true);
}

function collect(root: PlayerObject["skin"]): Mesh[] {
  const found: Mesh[] = [];
  root.traverse((o) => {
    if (o.name === VOXEL_MESH_NAME) found.push(o as Mesh);
  });
  return found;
}

// A WebGL context costs the web process over ten megabytes and is freed only when collected,
// so a viewer that goes away is kept a while: one rebuilt for another account (or the tab
// shown again soon) takes over its canvas and context instead of making new ones.
const PARK_MS = 15_000;

interface Scene3d {
  canvas: HTMLCanvasElement;
  viewer: SkinViewer;
  lights: Light[];
  pointer: { x: number; y: number };
  lost: () => void;
  // Called by the context-lost listener.
  onLost: () => void;
}

let parked: { scene: Scene3d; timer: number } | null = null;

function pose(player: PlayerObject): void {
  player.resetJoints();
  player.position.set(0, 0, 0);
  player.rotation.set(0, 0.2 * Math.PI, 0);
  player.scale.set(1, 1, 1);
}

function build(area: HTMLElement): Scene3d {
  const canvas = document.createElement("canvas");
  canvas.className = "skin-viewer-canvas";
  canvas.style.cursor = "grab";
  const width = Math.max(area.clientWidth, MIN_WIDTH);
  const height = Math.max(area.clientHeight, MIN_HEIGHT);
  const viewer = new SkinViewer({
    canvas,
    width,
    height,
    zoom: viewerZoom(width, height),
    fov: 48,
    // Our pacer draws it (frame-pacer.ts), not the library's loop of every display frame.
    renderPaused: true,
    // The window paints the canvas without compositing: a buffer cleared after each frame shows
    // the frame before the last one, and a model that stands after a change stays blank.
    preserveDrawingBuffer: true,
  });
  viewer.autoRotate = false;
  viewer.globalLight.intensity = 1.05;
  viewer.globalLight.color.setHex(0xeef3ff);
  viewer.cameraLight.intensity = 0.55;
  viewer.cameraLight.color.setHex(0xfff8ef);
  const pointer = { x: 0, y: 0 };
  const animation = new IdleAnimation();
  animation.speed = 0.9;
  animation.addAnimation((p) => {
    const head = p.skin.head.rotation;
    head.y += (pointer.x * 0.75 - head.y) * 0.14;
    head.x += (pointer.y * 0.45 - head.x) * 0.14;
  });
  // Setting the animation resets the pose, so the pose comes after it.
  viewer.animation = animation;
  pose(viewer.playerObject);
  const scene: Scene3d = { canvas, viewer, lights: addLights(viewer), pointer, lost: () => {}, onLost: () => scene.lost() };
  canvas.addEventListener("pointerdown", () => (canvas.style.cursor = "grabbing"));
  canvas.addEventListener("pointerup", () => (canvas.style.cursor = "grab"));
  canvas.addEventListener("pointerleave", () => (canvas.style.cursor = "grab"));
  canvas.addEventListener("webglcontextlost", scene.onLost);
  return scene;
}

// The canvas's size, and the camera's distance that keeps the whole player inside it.
function setSize(viewer: SkinViewer, width: number, height: number): void {
  viewer.setSize(width, height);
  viewer.zoom = viewerZoom(width, height);
}

// Every buffer, texture and program of the scene and of the post-processing passes. The library's
// own dispose leaves the player's materials and the passes' targets, and frees the skin's texture
// only after the renderer has forgotten it; a lost context keeps what was never deleted until the
// canvas is collected, which an idle page may not do for minutes (with software GL, about 8 MiB).
function releaseGpuObjects(viewer: SkinViewer): void {
  viewer.scene.traverse((o) => {
    const mesh = o as Partial<Mesh>;
    mesh.geometry?.dispose();
    const materials = mesh.material === undefined ? [] : Array.isArray(mesh.material) ? mesh.material : [mesh.material];
    for (const material of materials) {
      // A material's dispose leaves its textures, the skin's and cape's among them.
      for (const value of Object.values(material)) if ((value as Partial<Texture> | null)?.isTexture) (value as Texture).dispose();
      material.dispose();
    }
  });
  for (const pass of viewer.composer.passes) pass.dispose();
  viewer.composer.dispose();
}

// Clears what the canvas shows (the post-processing passes draw into targets of their own).
function blank(viewer: SkinViewer): void {
  viewer.renderer.setRenderTarget(null);
  viewer.renderer.clear();
}

function tearDown(scene: Scene3d): void {
  const { canvas, viewer, lights } = scene;
  canvas.removeEventListener("webglcontextlost", scene.onLost);
  for (const m of collect(viewer.playerObject.skin)) disposeMesh(m);
  for (const light of lights) {
    viewer.scene.remove(light);
    light.dispose();
  }
  releaseGpuObjects(viewer);
  viewer.dispose();
  viewer.renderer.forceContextLoss();
  canvas.remove();
}

// Throws when the page has no WebGL; `lost` is called when the context goes later, `drawn` with
// the canvas's size after each frame that shows a skin.
export function createViewer3d(area: HTMLElement, lost: () => void, drawn: (width: number, height: number) => void): Viewer3d {
  let scene: Scene3d;
  if (parked) {
    window.clearTimeout(parked.timer);
    scene = parked.scene;
    parked = null;
    setSize(scene.viewer, Math.max(area.clientWidth, MIN_WIDTH), Math.max(area.clientHeight, MIN_HEIGHT));
    // The canvas keeps its buffer, so it still holds the last account's frame.
    blank(scene.viewer);
  } else {
    scene = build(area);
  }
  const { canvas, viewer, pointer } = scene;
  const player = viewer.playerObject;
  scene.lost = () => {
    tearDown(scene);
    lost();
  };
  // The orbit control tells of a change from the update of each draw too (the first one always):
  // only the user's drags and wheel move the model, or one drawn change would set it going.
  let drawing = false;
  const pacer = new FramePacer({
    draw(stepMs) {
      if (!dressed) return blank(viewer);
      drawing = true;
      try {
        viewer.animation?.update(player, stepMs / 1000);
        viewer.controls.update();
        viewer.render();
      } finally {
        drawing = false;
      }
      drawn(viewer.width, viewer.height);
    },
    now: () => performance.now(),
    animated: () => !document.documentElement.classList.contains("launcher-no-animations"),
    requestFrame: (callback) => window.requestAnimationFrame(callback),
    cancelFrame: (handle) => window.cancelAnimationFrame(handle),
    setTimer: (callback, ms) => window.setTimeout(callback, ms),
    clearTimer: (handle) => window.clearTimeout(handle),
  });
  const wake = () => pacer.wake();
  const moved = () => pacer.moved();
  const turned = () => {
    if (!drawing) pacer.moved();
  };
  const unwatch = watchPageSeen((seen) => pacer.setSeen(seen));
  canvas.addEventListener("pointerdown", moved);
  canvas.addEventListener("wheel", moved, { passive: true });
  viewer.controls.addEventListener("change", turned);
  // Blank until it wears this account's skin, so another account's never shows. The canvas itself
  // stays visible: the web engine now and then left a change of its inline style unapplied, and a
  // canvas shown that way stayed hidden with the player drawn on it.
  let dressed = false;
  area.appendChild(canvas);
  let gone = false;
  return {
    showSkin(skin) {
      viewer.loadSkin(skin, { ears: false, model: "auto-detect" });
      player.ears.visible = false;
      voxelLayer(player, viewer.skinCanvas);
      dressed = true;
      wake();
    },
    showCape(cape) {
      if (cape) viewer.loadCape(cape, { backEquipment: "cape" });
      else viewer.loadCape(null);
      wake();
    },
    point(x, y) {
      if (x === pointer.x && y === pointer.y) return;
      pointer.x = x;
      pointer.y = y;
      moved();
    },
    // After the start the canvas follows its area, also one smaller than the starting size (the
    // profile card's); a hidden area (no size) keeps the last one.
    resize(width, height) {
      if (width > 0 && height > 0) {
        setSize(viewer, width, height);
        wake();
      }
    },
    dispose() {
      if (gone) return;
      gone = true;
      pacer.stop();
      unwatch();
      canvas.removeEventListener("pointerdown", moved);
      canvas.removeEventListener("wheel", moved);
      viewer.controls.removeEventListener("change", turned);
      scene.lost = () => tearDown(scene);
      canvas.remove();
      for (const m of collect(player.skin)) disposeMesh(m);
      viewer.loadCape(null);
      pointer.x = 0;
      pointer.y = 0;
      pose(player);
      if (parked) {
        window.clearTimeout(parked.timer);
        tearDown(parked.scene);
      }
      parked = {
        scene,
        timer: window.setTimeout(() => {
          if (parked?.scene !== scene) return;
          parked = null;
          tearDown(scene);
        }, PARK_MS),
      };
    },
  };
}
