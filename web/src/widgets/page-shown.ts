// Whether the page is seen: a minimised window hides it, another window taking the focus blurs
// it. What moves on its own stops while it is not seen. A page starts as seen.
export type PageSeen = "focused" | "blurred" | "hidden";

// A blurred window is still on screen: what it draws (a canvas it resized) must still be drawn.
export function watchPageSeen(changed: (seen: PageSeen) => void): () => void {
  const visible = () => changed(document.visibilityState === "visible" ? "focused" : "hidden");
  const blurred = () => changed(document.visibilityState === "visible" ? "blurred" : "hidden");
  document.addEventListener("visibilitychange", visible);
  window.addEventListener("focus", visible);
  window.addEventListener("blur", blurred);
  return () => {
    document.removeEventListener("visibilitychange", visible);
    window.removeEventListener("focus", visible);
    window.removeEventListener("blur", blurred);
  };
}

export function watchPageShown(changed: (shown: boolean) => void): () => void {
  return watchPageSeen((seen) => changed(seen === "focused"));
}
