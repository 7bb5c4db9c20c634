// The picture behind the window: which address it is shown from, and whether it moves.
import type { Invoker } from "../../bridge/commands";
import { localPathToUrl } from "../../widgets/local-path-url";
import { Store } from "../store";

export const DEFAULT_BACKGROUND = "/launcher-assets/background.jpg";

export function isAnimatedImage(url: string): boolean {
  return url.toLowerCase().startsWith("data:image/gif") || /\.gif(?:[?#]|$)/i.test(url);
}

// A still picture set by the user is read by the native side as a data address; a GIF is shown
// from its file so that it keeps moving.
export function needsDataUri(setting: string | null | undefined): boolean {
  const value = (setting ?? "").trim();
  return value !== "" && !isAnimatedImage(value);
}

export function backgroundAddress(setting: string | null | undefined, dataUri: string | null): string {
  if (dataUri) return dataUri;
  const value = (setting ?? "").trim() || DEFAULT_BACKGROUND;
  return value.startsWith("/launcher-assets/") ? value : localPathToUrl(value);
}

// Whether the picture moves, judged on what the user set (its asset address hides the extension).
export function backgroundMoves(setting: string | null | undefined, dataUri: string | null): boolean {
  return isAnimatedImage(dataUri || (setting ?? "").trim());
}

// The address as a CSS string: quoted and escaped, so no value can end the url() early.
export function cssUrl(address: string): string {
  const escaped = address.replace(/["\\]/g, "\\$&").replace(/[\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `);
  return `url("${escaped}")`;
}

export interface BackgroundState {
  // The trimmed setting the picture belongs to.
  setting: string;
  dataUri: string | null;
}

// Follows `background_image_url`: a still picture is read once per change of the setting; an
// answer for a setting that changed meanwhile is dropped.
export class BackgroundPicture {
  readonly state = new Store<BackgroundState>({ setting: "", dataUri: null });

  constructor(private readonly call: Invoker) {}

  follow(setting: string | null | undefined): void {
    const value = (setting ?? "").trim();
    if (value === this.state.get().setting) return;
    this.state.set({ setting: value, dataUri: null });
    if (!needsDataUri(value)) return;
    this.call("get_background_data_uri")
      .catch(() => null)
      .then((uri) => {
        if (this.state.get().setting !== value) return;
        this.state.set({ setting: value, dataUri: typeof uri === "string" && uri ? uri : null });
      });
  }
}
