import { useEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { getVersion } from "../bridge/app";
import { collectGarbage } from "../bridge/window";
import { nativeMeta } from "../bridge/internals";
import type { InstanceDialogKind } from "../state/instance-dialogs/controller";
import { OnboardingScreen } from "../screens/onboarding/OnboardingScreen";
import { OtherVersionConfirm } from "../screens/play/OtherVersionConfirm";
import { RenameBeforeLaunch } from "../screens/play/RenameBeforeLaunch";
import { Launcher } from "../state/launcher";
import { inAutumnSeason } from "../state/look/seasonal";
import { sidebarPosition } from "../state/navigation";
import { pageDeps } from "../state/page-deps";
import { useStore } from "../state/react";
import { preloadSounds } from "../state/sound";
import { collectWhenIdle } from "../widgets/idle-collection";
import { Toasts } from "../widgets/Toasts";
import { installTooltips } from "../widgets/tooltip-layer";
import { WidgetLanguage } from "../widgets/widget-language";
import { Background } from "./Background";
import { HalloweenDecor } from "./HalloweenDecor";
import { LauncherContext, useLauncher } from "./launcher-context";
import { MainArea, useWindowWidth } from "./MainArea";
import { ProductTour } from "./ProductTour";
import { ShellInstanceDialogs } from "./ShellInstanceDialogs";
import { Sidebar } from "./Sidebar";
import { SocialPrompt } from "./SocialPrompt";
import { TitleBar } from "./TitleBar";
import { UpdateCloseConfirm } from "./UpdateCloseConfirm";
import { UpdatePopup } from "./UpdatePopup";
import { useUserTheme } from "./use-user-theme";
import { useWindowInput } from "./use-window-input";

const FLEX: Record<string, string> = { left: "flex-row", right: "flex-row-reverse", top: "flex-col", bottom: "flex-col-reverse" };

function Shell() {
  const launcher = useLauncher();
  const { settings } = useStore(launcher.settings.state);
  const record = settings ?? launcher.settings.current();
  const position = sidebarPosition(record.sidebar_position);
  const mainArea = useRef<HTMLElement>(null);
  useWindowInput(launcher);
  useWindowWidth(launcher);
  return (
    <>
      {!record.thematic_decorations_disabled && inAutumnSeason(new Date(launcher.deps.clock.now())) && <HalloweenDecor />}
      <div className="relative z-10 flex h-full flex-col">
        <TitleBar />
        <div className={`flex min-h-0 flex-1 gap-3 pb-3 ${FLEX[position]}`}>
          <Sidebar position={position} mainArea={mainArea} />
          <MainArea area={mainArea} />
        </div>
        <ShellInstanceDialogs />
        <OtherVersionConfirm />
        <RenameBeforeLaunch />
        <UpdatePopup />
        <UpdateCloseConfirm />
        <SocialPrompt />
        <Toasts />
      </div>
      <ProductTour />
    </>
  );
}

// The background, the accent colour and the animation switch wrap every state of the window.
function Frame({ children, alwaysBlur }: { children: ReactNode; alwaysBlur: boolean }) {
  const launcher = useLauncher();
  const { settings, language } = useStore(launcher.settings.state);
  const picture = useStore(launcher.background.state);
  const record = settings ?? launcher.settings.current();
  const accent = record.background_accent_color || "#0b1530";
  useUserTheme(launcher, record.custom_theme_id);
  useEffect(() => {
    document.documentElement.classList.toggle("launcher-no-animations", record.animations_disabled);
    return () => document.documentElement.classList.remove("launcher-no-animations");
  }, [record.animations_disabled]);
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);
  return (
    <div className="relative flex h-full flex-col overflow-hidden" style={{ "--accent-color": accent } as CSSProperties} data-testid="main-root">
      <Background accent={accent} blur={alwaysBlur || record.background_blur_enabled !== false} setting={record.background_image_url} dataUri={picture.dataUri} />
      <WidgetLanguage.Provider value={language}>{children}</WidgetLanguage.Provider>
    </div>
  );
}

function Root() {
  const launcher = useLauncher();
  const view = useStore(launcher.root);
  if (view === "loading") {
    return <div className="relative flex h-full items-center justify-center bg-[#050609] text-white/60">{launcher.t("common.loading")}</div>;
  }
  return <Frame alwaysBlur={view === "onboarding"}>{view === "onboarding" ? <OnboardingScreen /> : <Shell />}</Frame>;
}

// Both sounds are fetched at the first press of a key or a pointer button.
function usePreloadSounds(): void {
  useEffect(() => {
    const once = () => {
      preloadSounds();
      window.removeEventListener("pointerdown", once, true);
      window.removeEventListener("keydown", once, true);
    };
    window.addEventListener("pointerdown", once, true);
    window.addEventListener("keydown", once, true);
    return once;
  }, []);
}

// The main window's root: builds the state once for the window's life and composes the frame.
export function MainWindowRoot() {
  const [launcher] = useState(() => new Launcher(pageDeps()));
  usePreloadSounds();
  // A collection that fails only means the memory comes back later, so nobody is told.
  useEffect(() => collectWhenIdle(() => void collectGarbage().catch(() => {})), []);
  useEffect(() => {
    const suppress = (e: Event) => e.preventDefault();
    document.addEventListener("contextmenu", suppress, { capture: true });
    const uninstallTooltips = installTooltips(document);
    void launcher.start();
    // End-to-end tests open an instance dialog directly while the instances screen is elsewhere.
    if (nativeMeta()?.automation) {
      (window as unknown as { __QUARNEL_DIALOGS__: unknown }).__QUARNEL_DIALOGS__ = {
        open: (kind: InstanceDialogKind, id: string) => launcher.instanceDialogs.open(kind, id),
      };
    }
    void launcher.consoleWindow.start();
    getVersion()
      .then((v) => launcher.version.set(v))
      .catch(() => {});
    return () => {
      document.removeEventListener("contextmenu", suppress, { capture: true });
      uninstallTooltips();
    };
  }, [launcher]);
  return (
    <LauncherContext.Provider value={launcher}>
      <Root />
    </LauncherContext.Provider>
  );
}
