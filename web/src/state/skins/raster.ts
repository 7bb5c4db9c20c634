// The picture work the heads and the cape picker need, behind an interface so the stores can be
// tested without a canvas. `page-raster.ts` is the browser's.

export interface Raster {
  // The PNG at `url` (http, data or blob), fetched without caching and checked by its header. A
  // non-2xx answer fails with "<label> request failed: <status>".
  fetchPng(url: string, label: string): Promise<Blob>;
  // The face with its hat layer, size x size, as a PNG data URL.
  headFromSkin(png: Blob, size: number): Promise<string>;
  // The cape's 56 x 32 thumbnail as a PNG data URL.
  capeThumbnail(png: Blob): Promise<string>;
  // The decoded picture, for the 3D viewer.
  bitmap(png: Blob): Promise<ImageBitmap>;
  objectUrl(png: Blob): string;
  revoke(url: string): void;
}
