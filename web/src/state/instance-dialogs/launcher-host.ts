// The dialogs' surroundings in a real window: the launcher's stores, the native save dialog,
// the file manager and the browser's confirm prompt.
import { save } from "../../bridge/dialog";
import { revealItemInDir } from "../../bridge/opener";
import { toSelected } from "../instances";
import type { Launcher } from "../launcher";
import type { DialogHost } from "./host";

export function launcherDialogHost(launcher: Launcher): DialogHost {
  const instances = launcher.instances;
  return {
    deps: launcher.deps,
    jobs: launcher.jobs,
    notify: (kind, key, values, options) => launcher.notify(kind, key, values, options),
    text: (key, values) => launcher.t(key, values),
    language: () => launcher.settings.state.get().language,
    instance: (id) => instances.state.get().list.find((e) => e.id === id),
    reloadInstances: () => instances.loadList(),
    showInstance: (entry) => {
      launcher.selectInstance(toSelected(entry));
      launcher.setTab("modpacks");
      launcher.navigation.requestInstancesView("manage", entry.id);
    },
    replaceInstance: (summary) => instances.replace(summary),
    modsChanged: (id) => launcher.instanceDialogs.changedByDialog(id),
    instanceSettingsSaved: (id, patch) => launcher.settings.instanceSaved(id, patch),
    // A version change installs for the instance shown in the detail: its panel goes live, open.
    prepareInstallConsole: (id) => {
      launcher.console.prepareInstall(id);
      launcher.manageConsole.showLive();
    },
    saveFile: (defaultPath, filter) => save({ defaultPath, filters: [filter] }),
    reveal: (path) => revealItemInDir(path),
    confirm: (message) => window.confirm(message),
  };
}
