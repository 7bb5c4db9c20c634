import { useEffect } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { ConsoleView } from "../../widgets/ConsoleView";
import { copyText } from "../../widgets/copy-text";
import { BannerPanel } from "./BannerPanel";
import { LaunchControls } from "./LaunchControls";
import { RecentInstances } from "./RecentInstances";

function EmbeddedConsole() {
  const launcher = useLauncher();
  const t = useT();
  const consoleState = useStore(launcher.console.state);
  const play = useStore(launcher.play);
  useStore(launcher.settings.state);
  const enabled = launcher.consoleEnabled();
  if (!enabled || consoleState.detached) return null;
  return (
    <ConsoleView
      lines={launcher.console.shownLines(consoleState)}
      shown={consoleState.visible || play.installing || play.paused}
      status={play.status}
      t={t}
      detached={consoleState.detached}
      onClear={() => launcher.console.clear()}
      onToggleShown={() => {
        launcher.console.toggleVisible();
        if (launcher.console.state.get().visible) launcher.console.releaseHeld();
      }}
      onToggleDetached={() => void launcher.consoleWindow.toggle()}
      embedded
    />
  );
}

export function PlayScreen() {
  const launcher = useLauncher();
  // The shell's Ctrl/Cmd+Shift+C and +D act on this screen's console while it is mounted.
  useEffect(
    () =>
      launcher.navigation.registerPlay({
        copyConsole: () => void copyText(launcher.console.text()),
        toggleConsoleDetach: () => void launcher.consoleWindow.toggle(),
      }),
    [launcher],
  );
  return (
    <div className="@container mx-auto flex max-w-5xl flex-col gap-4 pb-2" data-testid="screen-play">
      <BannerPanel />
      <RecentInstances />
      <LaunchControls />
      <EmbeddedConsole />
    </div>
  );
}
