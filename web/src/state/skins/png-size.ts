// The page decodes skins and capes itself only after reading their size from the PNG header, so
// a picture that would take gigabytes once decoded is refused first (the native side's limit).

export const MAX_IMAGE_SIDE = 4096;

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

export function pngSize(bytes: Uint8Array): { width: number; height: number } | null {
  if (bytes.length < 24 || SIGNATURE.some((b, i) => bytes[i] !== b)) return null;
  // The first chunk is IHDR: its width and height follow the chunk length and type.
  if (String.fromCharCode(...bytes.subarray(12, 16)) !== "IHDR") return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// The failure text of a picture the page will not decode, or null for an acceptable one.
export function pngRefusal(bytes: Uint8Array): string | null {
  const size = pngSize(bytes);
  if (!size) return "Not a PNG image";
  if (size.width > MAX_IMAGE_SIDE || size.height > MAX_IMAGE_SIDE) return `Image too large: ${size.width}x${size.height}`;
  return null;
}
