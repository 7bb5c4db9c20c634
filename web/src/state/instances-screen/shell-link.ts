// The instances screen's handles for the shell: applies what the shell asked for while the screen
// was away, registers the shortcut and navigation handles and reports every view change.
import type { ShellNavigation } from "../shell-navigation";
import type { CreateInstance } from "./create";
import type { InstancesScreen } from "./screen";

export function linkScreenToShell(
  screen: InstancesScreen,
  create: CreateInstance,
  navigation: ShellNavigation,
  openSettingsDialog: (profileId: string) => void,
): () => void {
  const openProfileSettings = (profileId: string) => {
    screen.show("manage", profileId);
    openSettingsDialog(profileId);
  };
  const request = navigation.takeRequest();
  if (request?.openSettings && request.profileId) openProfileSettings(request.profileId);
  else if (request) screen.show(request.view, request.profileId);
  const withdraw = navigation.registerModpacks(
    { openCreate: () => create.open(), openImport: () => screen.setView("import") },
    {
      getActiveView: () => screen.state.get().view,
      goToList: () => screen.setView("list"),
      setActiveView: (view, profileId) => screen.show(view, profileId ?? null),
      openProfileSettings,
    },
  );
  let view = screen.state.get().view;
  navigation.reportInstancesView(view);
  const unsubscribe = screen.state.subscribe(() => {
    const now = screen.state.get().view;
    if (now === view) return;
    view = now;
    navigation.reportInstancesView(now);
  });
  return () => {
    unsubscribe();
    withdraw();
  };
}
