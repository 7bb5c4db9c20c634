// The user theme's style sheet in the document head, following `custom_theme_id`; a theme that
// cannot be read leaves no half-applied style behind.
import { useEffect } from "react";
import { convertFileSrc } from "../bridge/core";
import type { Launcher } from "../state/launcher";
import { loadThemeCss, THEME_STYLE_ID } from "../state/look/theme";

export function useUserTheme(launcher: Launcher, themeId: string | null): void {
  useEffect(() => {
    const remove = () => document.getElementById(THEME_STYLE_ID)?.remove();
    if (!themeId) return remove();
    let live = true;
    loadThemeCss(launcher.deps.call, themeId, convertFileSrc)
      .then((css) => {
        if (!live) return;
        let style = document.getElementById(THEME_STYLE_ID);
        if (!style) {
          style = document.createElement("style");
          style.id = THEME_STYLE_ID;
          document.head.appendChild(style);
        }
        style.textContent = css;
      })
      .catch((error) => {
        if (!live) return;
        launcher.deps.log("Не удалось применить тему:", error);
        remove();
      });
    return () => {
      live = false;
    };
  }, [launcher, themeId]);
}
