// A still picture blurred once into a small copy. A CSS blur filter on a window-sized picture
// keeps a buffer of that size and is run again by every repaint beneath it (each frame of the
// skin viewer, a hover); the copy is drawn at a quarter of its shown size, where the blur costs
// little, and the page only scales it.
const SHRINK = 4;

// Three box passes per direction come close to a Gaussian of `sigma` (the CSS blur radius);
// pixels past the edge repeat the edge, so the borders stay as opaque as the picture.
export function boxBlur(pixels: Uint8ClampedArray, width: number, height: number, sigma: number): void {
  const radius = Math.round((Math.sqrt(4 * sigma * sigma + 1) - 1) / 2);
  if (radius < 1 || width === 0 || height === 0) return;
  const line = new Float32Array(Math.max(width, height) * 4);
  const pass = (count: number, length: number, at: (line: number, i: number) => number) => {
    for (let l = 0; l < count; l++) {
      for (let i = 0; i < length; i++) for (let c = 0; c < 4; c++) line[i * 4 + c] = pixels[at(l, i) + c];
      for (let c = 0; c < 4; c++) {
        let sum = 0;
        for (let k = -radius; k <= radius; k++) sum += line[Math.min(length - 1, Math.max(0, k)) * 4 + c];
        for (let i = 0; i < length; i++) {
          pixels[at(l, i) + c] = sum / (2 * radius + 1);
          sum += line[Math.min(length - 1, i + radius + 1) * 4 + c] - line[Math.max(0, i - radius) * 4 + c];
        }
      }
    }
  };
  for (let n = 0; n < 3; n++) {
    pass(height, width, (row, x) => (row * width + x) * 4);
    pass(width, height, (column, y) => (y * width + column) * 4);
  }
}

// The size of the copy: the picture's own shape at a quarter of the size it covers the view with.
export function copySize(picture: { width: number; height: number }, view: { width: number; height: number }): { width: number; height: number } {
  const cover = Math.max(view.width / picture.width, view.height / picture.height) / SHRINK;
  const scale = Math.min(1, cover);
  return { width: Math.max(1, Math.round(picture.width * scale)), height: Math.max(1, Math.round(picture.height * scale)) };
}

// The picture at `address` blurred by `radius` CSS pixels as shown covering `view`, as a PNG.
export async function blurredPicture(address: string, view: { width: number; height: number }, radius: number): Promise<Blob> {
  const image = new Image();
  image.src = address;
  await image.decode();
  const size = copySize({ width: image.naturalWidth, height: image.naturalHeight }, view);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) throw new Error("blur background: no 2D canvas");
  context.imageSmoothingQuality = "high";
  context.drawImage(image, 0, 0, size.width, size.height);
  image.src = "";
  const pixels = context.getImageData(0, 0, size.width, size.height);
  // One copy pixel is shown as this many CSS pixels.
  const shown = Math.max(view.width / size.width, view.height / size.height);
  boxBlur(pixels.data, size.width, size.height, radius / shown);
  context.putImageData(pixels, 0, 0);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  canvas.width = canvas.height = 0;
  if (!blob) throw new Error("blur background: the copy could not be encoded");
  return blob;
}
