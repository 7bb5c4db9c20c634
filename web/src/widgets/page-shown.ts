// Whether the page is seen: a minimised window hides it, another window taking the focus blurs
// it. What moves on its own stops while it is not seen. A page starts as seen.
export function watchPageShown(changed: (shown: boolean) => void): () => void {
  const visible = () => changed(document.visibilityState === "visible");
  const blurred = () => changed(false);
  document.addEventListener("visibilitychange", visible);
  window.addEventListener("focus", visible);
  window.addEventListener("blur", blurred);
  return () => {
    document.removeEventListener("visibilitychange", visible);
    window.removeEventListener("focus", visible);
    window.removeEventListener("blur", blurred);
  };
}
