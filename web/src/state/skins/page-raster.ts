// The browser's picture work: fetch, header check, decode into a bitmap, draw on canvases.
import { capeThumbnailPieces, THUMB_BACKGROUND, THUMB_HEIGHT, THUMB_WIDTH } from "./cape-thumbnail";
import { pngRefusal } from "./png-size";
import type { Raster } from "./raster";

function canvas(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const c = document.createElement("canvas");
  c.width = width;
  c.height = height;
  const context = c.getContext("2d");
  if (!context) throw new Error("2D canvas unavailable");
  context.imageSmoothingEnabled = false;
  return [c, context];
}

// The window's security policy lets the page fetch only from the network, so pictures it
// already holds (data URLs, its own object URLs) are read without a request.
const objectUrls = new Map<string, Blob>();

async function bytesOf(url: string, label: string): Promise<Uint8Array> {
  const held = objectUrls.get(url);
  if (held) return new Uint8Array(await held.arrayBuffer());
  const data = /^data:[^,]*?(;base64)?,/i.exec(url);
  if (data) {
    const body = url.slice(data[0].length);
    if (!data[1]) return new TextEncoder().encode(decodeURIComponent(body));
    return Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
  }
  const response = await fetch(url, { cache: "no-store" });
  if (!response.ok) throw new Error(`${label} request failed: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

async function fetchPng(url: string, label: string): Promise<Blob> {
  const bytes = await bytesOf(url, label);
  const refusal = pngRefusal(bytes);
  if (refusal) throw new Error(refusal);
  return new Blob([bytes as BlobPart], { type: "image/png" });
}

async function headFromSkin(png: Blob, size: number): Promise<string> {
  const image = await createImageBitmap(png);
  try {
    if (image.width < 64 || image.height < 16) throw new Error(`Unexpected skin size ${image.width}x${image.height}`);
    const [face, faceContext] = canvas(8, 8);
    faceContext.drawImage(image, 8, 8, 8, 8, 0, 0, 8, 8);
    faceContext.drawImage(image, 40, 8, 8, 8, 0, 0, 8, 8);
    const [head, headContext] = canvas(size, size);
    headContext.drawImage(face, 0, 0, size, size);
    return head.toDataURL("image/png");
  } finally {
    image.close();
  }
}

async function capeThumbnail(png: Blob): Promise<string> {
  const image = await createImageBitmap(png);
  try {
    const [thumb, context] = canvas(THUMB_WIDTH, THUMB_HEIGHT);
    context.fillStyle = THUMB_BACKGROUND;
    context.fillRect(0, 0, THUMB_WIDTH, THUMB_HEIGHT);
    for (const p of capeThumbnailPieces(image.width, image.height)) context.drawImage(image, p.sx, p.sy, p.sw, p.sh, p.dx, p.dy, p.dw, p.dh);
    return thumb.toDataURL("image/png");
  } finally {
    image.close();
  }
}

export function pageRaster(): Raster {
  return {
    fetchPng,
    headFromSkin,
    capeThumbnail,
    bitmap: (png) => createImageBitmap(png),
    objectUrl: (png) => {
      const url = URL.createObjectURL(png);
      objectUrls.set(url, png);
      return url;
    },
    revoke: (url) => {
      objectUrls.delete(url);
      URL.revokeObjectURL(url);
    },
  };
}
