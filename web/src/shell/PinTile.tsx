import { useState } from "react";
import type { InstanceListEntry } from "../state/instances";
import { InstanceAvatar } from "../widgets/InstanceAvatar";
import { useLauncher } from "./launcher-context";

// A pinned instance: its avatar with a play glyph on hover; a click launches it.
export function PinTile({ entry, tooltipClass, onMenu }: { entry: InstanceListEntry; tooltipClass: string; onMenu(x: number, y: number): void }) {
  const launcher = useLauncher();
  const [glyphFailed, setGlyphFailed] = useState(false);
  return (
    <div className="group relative" data-testid={`pin-${entry.id}`}>
      <button
        className="interactive-press relative block rounded-xl"
        aria-label={entry.name}
        onClick={() => launcher.game.quickLaunch(entry)}
        onContextMenu={(e) => {
          e.preventDefault();
          onMenu(e.clientX, e.clientY);
        }}
      >
        <InstanceAvatar id={entry.id} name={entry.name} />
        <span className="pointer-events-none absolute inset-0 flex items-center justify-center rounded-xl bg-black/45 opacity-0 transition-opacity group-hover:opacity-100">
          {glyphFailed ? (
            <svg viewBox="0 0 16 16" className="h-4 w-4 fill-white" aria-hidden>
              <path d="M4 2.5v11l9-5.5z" />
            </svg>
          ) : (
            <img src="/launcher-assets/play.png" alt="" className="h-5 w-5" draggable={false} onError={() => setGlyphFailed(true)} />
          )}
        </span>
      </button>
      <span className={`sidebar-tooltip absolute top-2 z-50 ${tooltipClass}`}>{entry.name}</span>
    </div>
  );
}
