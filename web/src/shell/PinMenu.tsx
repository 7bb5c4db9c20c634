import { errorText } from "../bridge/core";
import type { InstanceListEntry } from "../state/instances";
import { ContextMenuBox, MenuItem } from "../widgets/ContextMenuBox";
import { useLauncher, useT } from "./launcher-context";

export interface PinMenuTarget {
  entry: InstanceListEntry;
  x: number;
  y: number;
}

// The context menu of a pinned instance in the sidebar.
export function PinMenu({ target, onClose, onInfo, onDelete }: { target: PinMenuTarget; onClose(): void; onInfo(entry: InstanceListEntry): void; onDelete(entry: InstanceListEntry): void }) {
  const launcher = useLauncher();
  const t = useT();
  const { entry } = target;
  const run = (action: () => void) => () => {
    onClose();
    action();
  };
  const openInstance = () => launcher.openInstance(entry);
  const shortcut = () =>
    launcher.deps
      .call("create_profile_desktop_shortcut", { profileId: entry.id })
      .then((path) => {
        const base = t("modpacks.shortcut.created");
        launcher.notifications.show("success", typeof path === "string" && path ? `${base} (${path})` : base);
      })
      .catch((error) => launcher.notify("error", "modpacks.shortcut.failed", { msg: errorText(error) }));
  return (
    <ContextMenuBox x={target.x} y={target.y} onClose={onClose}>
      <MenuItem onClick={run(() => onInfo(entry))}>{t("modpacks.profileInfo.menuItem")}</MenuItem>
      <MenuItem onClick={run(openInstance)}>{t("modpacks.contextMenu.settings")}</MenuItem>
      <MenuItem onClick={run(shortcut)}>{t("modpacks.actions.createShortcut")}</MenuItem>
      <MenuItem onClick={run(() => launcher.instances.togglePin(entry.id))}>{t("modpacks.contextMenu.unpinFromSidebar")}</MenuItem>
      <MenuItem danger onClick={run(() => onDelete(entry))}>
        {t("modpacks.contextMenu.deleteProfile")}
      </MenuItem>
      <MenuItem onClick={run(openInstance)}>{t("modpacks.contextMenu.editProfile")}</MenuItem>
    </ContextMenuBox>
  );
}
