import { lazy, Suspense } from "react";
import { PlayScreen } from "../screens/play/PlayScreen";
import { ModsScreen } from "../screens/mods/ModsScreen";
import { FriendsScreen } from "../screens/friends/FriendsScreen";
import type { Tab } from "../state/navigation";
import { Spinner } from "../widgets/Spinner";
import { useT } from "./launcher-context";

// The settings, instances and accounts screens are bundles of their own, loaded when first shown.
const SettingsScreen = lazy(() => import("../screens/settings/SettingsScreen"));
const InstancesScreen = lazy(() => import("../screens/instances/InstancesScreen"));
const AccountsScreen = lazy(() => import("../screens/accounts/AccountsScreen"));

// What a screen bundle's first load shows.
function ScreenLoading() {
  const t = useT();
  return (
    <div className="flex h-full items-center justify-center text-white/60" role="status" aria-label={t("common.loading")} data-testid="screen-loading">
      <Spinner className="h-6 w-6" />
    </div>
  );
}

// The screen of one tab, alone in the main area or in a pane of the split view (rooms, which the
// main area keeps mounted, is not drawn here).
export function TabContent({ tab }: { tab: Tab }) {
  return tab === "play" ? (
    <PlayScreen />
  ) : tab === "settings" ? (
    <Suspense fallback={<ScreenLoading />}>
      <SettingsScreen />
    </Suspense>
  ) : tab === "mods" ? (
    <ModsScreen />
  ) : tab === "modpacks" ? (
    <Suspense fallback={<ScreenLoading />}>
      <InstancesScreen />
    </Suspense>
  ) : tab === "friends" ? (
    <FriendsScreen />
  ) : tab === "accounts" ? (
    <Suspense fallback={null}>
      <AccountsScreen />
    </Suspense>
  ) : null; // rooms: the main area keeps that screen mounted itself
}
