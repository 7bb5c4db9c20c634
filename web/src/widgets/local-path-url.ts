// A picture's address from what the native side stores: web and data addresses stay, a local
// path becomes its asset-protocol address.
import { convertFileSrc } from "../bridge/core";

export function localPathToUrl(path: string): string {
  if (/^(https?:|data:)/i.test(path)) return path;
  let local = path.replace(/^file:\/\//i, "").replace(/\\/g, "/");
  if (/^\/[A-Za-z]:/.test(local)) local = local.slice(1);
  return convertFileSrc(local);
}
