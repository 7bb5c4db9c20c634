// Gives the page an RTCPeerConnection where the webview has none (Debian's WebKitGTK is built
// without WebRTC): the native one of the window, installed only in the launcher's main window,
// whose page alone may use the window's peer operations.
import { currentLabel, isInsideApp } from "../core";
import { NativePeerConnection } from "./connection";
import { windowTransport, type PeerTransport } from "./transport";

interface PeerHost {
  RTCPeerConnection?: unknown;
}

// A constructor with the standard signature over `transport`.
export function peerConnectionClass(transport: PeerTransport) {
  return class RTCPeerConnection extends NativePeerConnection {
    constructor(configuration: RTCConfiguration = {}) {
      super(configuration, transport);
    }
  };
}

// True when the native connection was installed; a webview with its own keeps it.
export function installPeerConnection(host: PeerHost = globalThis as PeerHost): boolean {
  if (typeof host.RTCPeerConnection === "function") return false;
  if (!isInsideApp() || currentLabel() !== "main") return false;
  host.RTCPeerConnection = peerConnectionClass(windowTransport());
  return true;
}
