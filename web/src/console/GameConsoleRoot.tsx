import { useEffect, useState } from "react";
import { emit, listen } from "../bridge/event";
import { getCurrentWindow } from "../bridge/window";
import { translator } from "../i18n";
import { ACTION_EVENT, REQUEST_SYNC_EVENT, SYNC_EVENT, type ConsoleSyncPayload } from "../state/console/window-link";
import { ConsoleView } from "../widgets/ConsoleView";
import { installTooltips } from "../widgets/tooltip-layer";
import { WidgetLanguage } from "../widgets/widget-language";

const INITIAL: ConsoleSyncPayload = { lines: [], isVisible: true, gameStatus: "idle", profileName: null, language: "ru" };

// The detached console window: it shows what the main window sends and sends its buttons back.
export function GameConsoleRoot() {
  const [state, setState] = useState<ConsoleSyncPayload>(INITIAL);
  useEffect(() => {
    let off: (() => void) | undefined;
    let live = true;
    listen<ConsoleSyncPayload>(SYNC_EVENT, (e) => setState(e.payload))
      .then((unlisten) => {
        if (!live) return unlisten();
        off = unlisten;
        return emit(REQUEST_SYNC_EVENT);
      })
      .catch(() => {});
    // Closing the window with its own frame re-attaches the console in the main window.
    const onHide = () => void emit(ACTION_EVENT, { type: "attach" }).catch(() => {});
    window.addEventListener("pagehide", onHide);
    const uninstallTooltips = installTooltips(document);
    return () => {
      uninstallTooltips();
      live = false;
      off?.();
      window.removeEventListener("pagehide", onHide);
    };
  }, []);
  const send = (type: string) => void emit(ACTION_EVENT, { type }).catch(() => {});
  return (
    <WidgetLanguage.Provider value={state.language}>
    <div className="flex h-full flex-col bg-[#050609] p-3" data-testid="console-root">
      <ConsoleView
        lines={state.lines}
        shown={state.isVisible}
        status={state.gameStatus}
        t={translator(state.language)}
        detached
        onClear={() => send("clear")}
        onToggleShown={() => send("toggle-visible")}
        onToggleDetached={() => {
          send("attach");
          getCurrentWindow()
            .close()
            .catch(() => {});
        }}
      />
    </div>
    </WidgetLanguage.Provider>
  );
}
