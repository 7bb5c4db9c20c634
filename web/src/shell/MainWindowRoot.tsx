import { lazy, Suspense, useEffect, useState, type CSSProperties } from "react";
import { getVersion } from "../bridge/app";
import { nativeMeta } from "../bridge/internals";
import type { InstanceDialogKind } from "../state/instance-dialogs/controller";
import { PlayScreen } from "../screens/play/PlayScreen";
import { LaterScreen } from "../screens/LaterScreen";
import { ModsScreen } from "../screens/mods/ModsScreen";
import { FriendsScreen } from "../screens/friends/FriendsScreen";

// The settings screen is a bundle of its own, loaded when first shown.
const SettingsScreen = lazy(() => import("../screens/settings/SettingsScreen"));
const InstancesScreen = lazy(() => import("../screens/instances/InstancesScreen"));
const AccountsScreen = lazy(() => import("../screens/accounts/AccountsScreen"));
import { Launcher } from "../state/launcher";
import { sidebarPosition } from "../state/navigation";
import { pageDeps } from "../state/page-deps";
import { useStore } from "../state/react";
import { JobsList } from "../widgets/JobsList";
import { Toasts } from "../widgets/Toasts";
import { Background } from "./Background";
import { LauncherContext, useLauncher } from "./launcher-context";
import { ShellInstanceDialogs } from "./ShellInstanceDialogs";
import { Sidebar } from "./Sidebar";
import { SocialPrompt } from "./SocialPrompt";
import { TitleBar } from "./TitleBar";
import { UpdatePopup } from "./UpdatePopup";
import { useWindowInput } from "./use-window-input";

const FLEX: Record<string, string> = { left: "flex-row", right: "flex-row-reverse", top: "flex-col", bottom: "flex-col-reverse" };

function Shell() {
  const launcher = useLauncher();
  const { settings, ready, language } = useStore(launcher.settings.state);
  const { tab } = useStore(launcher.shell);
  const record = settings ?? launcher.settings.current();
  const accent = record.background_accent_color || "#0b1530";
  const position = sidebarPosition(record.sidebar_position);
  useWindowInput(launcher);
  useEffect(() => {
    document.documentElement.classList.toggle("launcher-no-animations", record.animations_disabled);
    return () => document.documentElement.classList.remove("launcher-no-animations");
  }, [record.animations_disabled]);
  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);
  return (
    <div className="relative flex h-full flex-col overflow-hidden" style={{ "--accent-color": accent } as CSSProperties} data-testid="main-root">
      <Background accent={accent} blur={record.background_blur_enabled !== false} />
      {!ready ? (
        <div className="relative flex h-full items-center justify-center bg-[#050609] text-white/60">{launcher.t("common.loading")}</div>
      ) : (
        <div className="relative z-10 flex h-full flex-col">
          <TitleBar />
          <div className={`flex min-h-0 flex-1 gap-3 pb-3 ${FLEX[position]}`}>
            <Sidebar position={position} />
            <main key={tab} className="tab-animate min-h-0 min-w-0 flex-1 overflow-y-auto px-3 pt-2" data-testid="main-content">
              {tab === "play" ? (
                <PlayScreen />
              ) : tab === "settings" ? (
                <Suspense fallback={null}>
                  <SettingsScreen />
                </Suspense>
              ) : tab === "mods" ? (
                <ModsScreen />
              ) : tab === "modpacks" ? (
                <Suspense fallback={<div className="flex h-full items-center justify-center text-white/50">{launcher.t("common.loading")}</div>}>
                  <InstancesScreen />
                </Suspense>
              ) : tab === "friends" ? (
                <FriendsScreen />
              ) : tab === "accounts" ? (
                <Suspense fallback={null}>
                  <AccountsScreen />
                </Suspense>
              ) : (
                <LaterScreen tab={tab} />
              )}
            </main>
          </div>
          <ShellInstanceDialogs />
          <UpdatePopup />
          <SocialPrompt />
          <Toasts />
          <JobsList />
        </div>
      )}
    </div>
  );
}

// The main window's root: builds the state once for the window's life and composes the frame.
export function MainWindowRoot() {
  const [launcher] = useState(() => new Launcher(pageDeps()));
  useEffect(() => {
    const suppress = (e: Event) => e.preventDefault();
    document.addEventListener("contextmenu", suppress, { capture: true });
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
    };
  }, [launcher]);
  return (
    <LauncherContext.Provider value={launcher}>
      <Shell />
    </LauncherContext.Provider>
  );
}
