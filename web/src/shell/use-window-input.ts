// The window's keyboard shortcuts and the mouse's back and forward buttons, installed while the
// shell is shown. The rules live in state/; this only turns DOM events into them.
import { useEffect } from "react";
import { dispatchHotkey, isTextEntry } from "../state/hotkeys";
import type { Launcher } from "../state/launcher";

const MOUSE_BACK = 3;
const MOUSE_FORWARD = 4;

export function useWindowInput(launcher: Launcher): void {
  useEffect(() => {
    const navigation = launcher.navigation;
    const onKey = (e: KeyboardEvent) => {
      if (dispatchHotkey(e, isTextEntry(e.target), navigation.hotkeyTargets())) e.preventDefault();
    };
    // The press alone would let the webview go back in its own history.
    const onPress = (e: MouseEvent) => {
      if (e.button === MOUSE_BACK || e.button === MOUSE_FORWARD) e.preventDefault();
    };
    const onRelease = (e: MouseEvent) => {
      if (e.button !== MOUSE_BACK && e.button !== MOUSE_FORWARD) return;
      if (isTextEntry(e.target)) return;
      const moved = e.button === MOUSE_BACK ? navigation.back() : navigation.forward();
      if (moved) e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("mousedown", onPress);
    window.addEventListener("mouseup", onRelease);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("mousedown", onPress);
      window.removeEventListener("mouseup", onRelease);
    };
  }, [launcher]);
}
