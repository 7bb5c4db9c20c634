// How the page's peer connection reaches the native one: the window's peer operations and the
// events they send back. Tests hand in another transport (a helper process over stdio).
import { invoke } from "../core";
import { listen } from "../event";

export interface PeerTransport {
  call<T = unknown>(operation: string, args: Record<string, unknown>): Promise<T>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

export const PEER_EVENTS = [
  "peer-ice-candidate",
  "peer-state",
  "peer-data-channel",
  "peer-channel-open",
  "peer-channel-message",
  "peer-channel-close",
  "peer-channel-buffered-amount-low",
] as const;
export type PeerEventName = (typeof PEER_EVENTS)[number];

export function windowTransport(): PeerTransport {
  return {
    call: (operation, args) => invoke(`plugin:peer|${operation}`, args),
    listen: (event, handler) => listen(event, (e) => handler(e.payload)),
  };
}

// Standard Base64 of bytes and back; binary messages travel this way, as LAN bridge data does.
export function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export function base64ToBuffer(text: string): ArrayBuffer {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes.buffer;
}
