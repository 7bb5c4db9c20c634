// How near the 3D viewer's camera stands. The library fits the player to the canvas's height
// only, so a panel narrower than the player (a tall window, a split pane) cut off its arms: there
// the camera steps back until the player's width fits too.
export const VIEWER_ZOOM = 0.9;
// The width the player needs over the height it is fitted to, turned as it starts, with its arms
// swinging and a margin at both sides.
export const PLAYER_ASPECT = 0.5;

export function viewerZoom(width: number, height: number): number {
  if (!(width > 0 && height > 0)) return VIEWER_ZOOM;
  return Math.min(VIEWER_ZOOM, (VIEWER_ZOOM * (width / height)) / PLAYER_ASPECT);
}
