// Whether this page has a peer connection (the webview's own or the window's native one), found
// once: without one the rooms screen makes no links and sends no signalling.
import type { PeerFactory } from "./peer-connection";

let detected: { factory: PeerFactory | null } | null = null;

export function peerFactoryOf(host: { RTCPeerConnection?: unknown }): PeerFactory | null {
  const Connection = host.RTCPeerConnection;
  if (typeof Connection !== "function") return null;
  return (configuration) => new (Connection as new (c: RTCConfiguration) => RTCPeerConnection)(configuration);
}

export function detectedPeerFactory(): PeerFactory | null {
  detected ??= { factory: peerFactoryOf(globalThis as { RTCPeerConnection?: unknown }) };
  return detected.factory;
}
