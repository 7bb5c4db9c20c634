// The dialogs that act on one instance as a whole; whoever opens one renders this with its kind.
import type { InstanceDialogKind } from "../../../state/instance-dialogs/controller";
import { BackupsDialog } from "./BackupsDialog";
import { ExportDialog } from "./ExportDialog";
import { ScreenshotsDialog } from "./ScreenshotsDialog";
import { SettingsDialog } from "./SettingsDialog";

export type { InstanceDialogKind };

export function InstanceDialogs(props: { kind: InstanceDialogKind | null; profileId: string | null; onClose: () => void }) {
  const { kind, profileId, onClose } = props;
  if (!kind || !profileId) return null;
  switch (kind) {
    case "settings":
      return <SettingsDialog key={profileId} profileId={profileId} onClose={onClose} />;
    case "export":
      return <ExportDialog key={profileId} profileId={profileId} onClose={onClose} />;
    case "backups":
      return <BackupsDialog key={profileId} profileId={profileId} onClose={onClose} />;
    case "screenshots":
      return <ScreenshotsDialog key={profileId} profileId={profileId} onClose={onClose} />;
  }
}
