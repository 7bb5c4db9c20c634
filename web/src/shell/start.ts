// The decisions the page makes once per window before the first render.

export type RootKind = "main" | "game-console";

// The console window opens the same page with ?view=game-console; anything else is "main".
export function chooseRoot(search: string): RootKind {
  return new URLSearchParams(search).get("view") === "game-console" ? "game-console" : "main";
}

// Linux gets opaque, unblurred surfaces; an Android agent also says "linux" and keeps the blur.
export function isLinuxUserAgent(userAgent: string): boolean {
  const ua = userAgent.toLowerCase();
  return ua.includes("linux") && !ua.includes("android");
}

export function applyPlatformClass(root: Element, userAgent: string): void {
  root.classList.toggle("launcher-linux", isLinuxUserAgent(userAgent));
}
