// The user theme's style sheet as the page injects it: relative url() references point at the
// theme's own files through the asset protocol.
import type { Invoker } from "../../bridge/commands";

export const THEME_STYLE_ID = "custom-theme-style";

// url( + an optional quote + the shortest text up to the same quote + ); web, data and asset
// addresses are left alone.
const URL_REFERENCE = /url\((?!['"]?(?:data:|https?:|asset:))(['"]?)(.*?)\1\)/gi;

// True when the relative path stays inside the theme folder: ".." never climbs above it.
function staysInside(segments: string[]): boolean {
  let depth = 0;
  for (const segment of segments) {
    if (segment === "..") depth -= 1;
    else if (segment !== "." && segment !== "") depth += 1;
    if (depth < 0) return false;
  }
  return true;
}

export function rewriteThemeUrls(css: string, themeDir: string, toAssetUrl: (path: string) => string): string {
  const separator = themeDir.includes("\\") ? "\\" : "/";
  return css.replace(URL_REFERENCE, (whole, quote: string, path: string) => {
    if (!path.trim()) return `url(${quote}${path}${quote})`;
    const segments = path.split(/[\\/]/);
    // A reference out of the theme folder would name any file of the user's: it is not rewritten.
    if (!staysInside(segments)) return whole;
    return `url("${toAssetUrl(themeDir + separator + segments.join(separator))}")`;
  });
}

export async function loadThemeCss(call: Invoker, themeId: string, toAssetUrl: (path: string) => string): Promise<string> {
  const css = await call("get_theme_css", { themeId });
  const dir = await call("get_theme_dir", { themeId });
  return rewriteThemeUrls(css, dir, toAssetUrl);
}
