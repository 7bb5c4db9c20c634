import type { MouseEvent } from "react";
import { Minus, Square, X } from "lucide-react";
import { getCurrentWindow } from "../bridge/window";

const ignore = () => {};

// The window has no system frame: a press on a bar outside its controls moves the window.
export function dragWindow(e: MouseEvent<HTMLElement>): void {
  if (e.button !== 0 || (e.target as HTMLElement).closest("[data-no-drag]")) return;
  getCurrentWindow().startDragging().catch(ignore);
}

// Minimise, maximise and close, for every bar that stands in for the system's frame.
export function WindowButtons() {
  const win = getCurrentWindow();
  return (
    <div className="ml-1 flex gap-1" data-no-drag data-testid="window-buttons">
      <button aria-label="minimize" className="title-button" onClick={() => win.minimize().catch(ignore)}>
        <Minus className="h-3.5 w-3.5" />
      </button>
      <button aria-label="maximize" className="title-button" onClick={() => win.toggleMaximize().catch(ignore)}>
        <Square className="h-3 w-3" />
      </button>
      <button aria-label="close" className="title-button title-button-close" onClick={() => win.close().catch(ignore)}>
        <X className="h-3.5 w-3.5" />
      </button>
    </div>
  );
}
