// Where a cape texture's pieces land on its 56 x 32 thumbnail.

export const THUMB_WIDTH = 56;
export const THUMB_HEIGHT = 32;
export const THUMB_BACKGROUND = "#0a0a0f";

export interface Piece {
  sx: number;
  sy: number;
  sw: number;
  sh: number;
  dx: number;
  dy: number;
  dw: number;
  dh: number;
}

// A 64 x 32 cape shows its top strip over its front face; any other picture is shown whole. Both
// are scaled uniformly to fit and centred.
export function capeThumbnailPieces(width: number, height: number): Piece[] {
  const standard = width === 64 && height === 32;
  const regions = standard
    ? [
        { sx: 1, sy: 0, sw: 10, sh: 1 },
        { sx: 1, sy: 1, sw: 10, sh: 16 },
      ]
    : [{ sx: 0, sy: 0, sw: width, sh: height }];
  const w = standard ? 10 : width;
  const h = standard ? 17 : height;
  const scale = Math.min(THUMB_WIDTH / w, THUMB_HEIGHT / h);
  const left = (THUMB_WIDTH - w * scale) / 2;
  const top = (THUMB_HEIGHT - h * scale) / 2;
  let y = top;
  return regions.map((r) => {
    const piece = { ...r, dx: left, dy: y, dw: r.sw * scale, dh: r.sh * scale };
    y += piece.dh;
    return piece;
  });
}
