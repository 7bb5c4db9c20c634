import type { MouseEvent } from "react";
import { getCurrentWindow } from "../bridge/window";

// The window has no system frame: this bar moves it and carries its three controls.
export function TitleBar() {
  const win = getCurrentWindow();
  const ignore = () => {};
  const onMouseDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.button !== 0 || (e.target as HTMLElement).closest("[data-no-drag]")) return;
    if (e.detail === 2) win.toggleMaximize().catch(ignore);
    else win.startDragging().catch(ignore);
  };
  return (
    <div className="flex h-10 shrink-0 items-center justify-between px-4 select-none" onMouseDown={onMouseDown}>
      <span className="ui-caption tracking-wide">Quarnel</span>
      <div className="flex gap-2" data-no-drag>
        <button aria-label="minimize" className="title-button" onClick={() => win.minimize().catch(ignore)}>
          –
        </button>
        <button aria-label="maximize" className="title-button" onClick={() => win.toggleMaximize().catch(ignore)}>
          □
        </button>
        <button aria-label="close" className="title-button title-button-close" onClick={() => win.close().catch(ignore)}>
          ×
        </button>
      </div>
    </div>
  );
}
