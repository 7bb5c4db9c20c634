import { useEffect, type CSSProperties } from "react";
import { TitleBar } from "./TitleBar";

// The frame of the main window: background, title bar and the area the screens render into.
export function MainWindowRoot() {
  useEffect(() => {
    const suppress = (e: Event) => e.preventDefault();
    document.addEventListener("contextmenu", suppress, { capture: true });
    return () => document.removeEventListener("contextmenu", suppress, { capture: true });
  }, []);

  return (
    <div className="relative flex h-full flex-col overflow-hidden" style={{ "--accent-color": "#0b1530" } as CSSProperties}>
      <div
        className="absolute inset-0 bg-cover bg-center"
        style={{ backgroundImage: "url(/launcher-assets/background.jpg)" }}
      />
      <div className="absolute inset-0 bg-black/55" />
      <div className="relative z-10 flex h-full flex-col">
        <TitleBar />
        <main className="flex flex-1 items-center justify-center p-6" data-testid="main-content">
          <div className="glass-panel flex flex-col items-center gap-3 px-10 py-8">
            <img src="/launcher-assets/icon.png" alt="" className="h-16 w-16" />
            <h1 className="ui-title">Quarnel</h1>
          </div>
        </main>
      </div>
    </div>
  );
}
