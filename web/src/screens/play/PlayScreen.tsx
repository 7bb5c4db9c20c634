import { useEffect, useRef, type Ref } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { ConsoleView } from "../../widgets/ConsoleView";
import { copyText } from "../../widgets/copy-text";
import { BannerPanel } from "./BannerPanel";
import { LaunchControls } from "./LaunchControls";
import { RecentInstances } from "./RecentInstances";
import { usePlayRoom } from "./use-play-room";

// The console drawn on this screen: none while it is off or detached, its frame alone while
// collapsed, else with its lines.
function useConsoleShown(): "none" | "frame" | "lines" {
  const launcher = useLauncher();
  const consoleState = useStore(launcher.console.state);
  const play = useStore(launcher.play);
  useStore(launcher.settings.state);
  if (!launcher.consoleEnabled() || consoleState.detached) return "none";
  return consoleState.visible || play.installing || play.paused ? "lines" : "frame";
}

function EmbeddedConsole({ shown, linesHeight, frameRef }: { shown: boolean; linesHeight: number; frameRef: Ref<HTMLElement> }) {
  const launcher = useLauncher();
  const t = useT();
  const consoleState = useStore(launcher.console.state);
  const play = useStore(launcher.play);
  useStore(launcher.settings.state);
  const settingOn = launcher.settings.effective().show_console_on_launch;
  // Why it is shown, naming the setting as the settings screen does.
  const named = { setting: t("settings.game.showConsoleOnLaunch.label").replace(/[:：]\s*$/, ""), tab: t("settings.tab.game") };
  const hint = play.installing || play.paused ? "play.console.installHint" : consoleState.openedForNotice && !settingOn ? "play.console.noticeHint" : "play.console.hint";
  return (
    <ConsoleView
      lines={launcher.console.shownLines(consoleState)}
      shown={shown}
      status={play.status}
      t={t}
      detached={consoleState.detached}
      onClear={() => launcher.console.clear()}
      onToggleShown={() => {
        launcher.console.toggleVisible();
        if (launcher.console.state.get().visible) launcher.console.releaseHeld();
      }}
      onToggleDetached={() => void launcher.consoleWindow.toggle()}
      hint={t(hint, named)}
      embedded
      linesHeight={linesHeight}
      frameRef={frameRef}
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
  const bannersOn = useStore(launcher.settings.state).settings?.show_launcher_banners !== false;
  const consoleShown = useConsoleShown();
  const screen = useRef<HTMLDivElement>(null);
  const recent = useRef<HTMLElement>(null);
  const controls = useRef<HTMLElement>(null);
  const console = useRef<HTMLElement>(null);
  // The controls and the console stay in the window; the banner gives way first.
  const room = usePlayRoom({ screen, recent, controls, console }, bannersOn, consoleShown);
  return (
    <div ref={screen} className="@container mx-auto flex max-w-5xl flex-col gap-4 pb-2" data-testid="screen-play" data-rows={room.rows}>
      <BannerPanel height={room.banner} />
      <RecentInstances rows={room.rows} sectionRef={recent} />
      <LaunchControls sectionRef={controls} />
      {consoleShown !== "none" && <EmbeddedConsole shown={consoleShown === "lines"} linesHeight={room.lines} frameRef={console} />}
    </div>
  );
}
