import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// The interface font is packed with the page: a launcher must not need the network to look right.
import "@fontsource-variable/inter/wght.css";
import "./styles/index.css";
import * as bridge from "./bridge";
import { nativeMeta } from "./bridge/internals";
import { installPeerConnection } from "./bridge/peer/install";
import { applyPlatformClass, chooseRoot } from "./shell/start";
import { MainWindowRoot } from "./shell/MainWindowRoot";
import { GameConsoleRoot } from "./console/GameConsoleRoot";

// End-to-end tests drive the page's own bridge; the launcher offers it only when it was started
// for automation.
if (nativeMeta()?.automation) {
  (window as unknown as { __QUARNEL_BRIDGE__: typeof bridge }).__QUARNEL_BRIDGE__ = bridge;
}

// Before any screen looks for RTCPeerConnection.
installPeerConnection();
applyPlatformClass(document.documentElement, navigator.userAgent);
const Root = chooseRoot(window.location.search) === "game-console" ? GameConsoleRoot : MainWindowRoot;
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
