import type { JSX } from "react";

// Stands in for the instance dialogs until they are built; renders nothing.
export type InstanceDialogKind = "settings" | "export" | "backups" | "screenshots";

export function InstanceDialogs(_props: { kind: InstanceDialogKind | null; profileId: string | null; onClose: () => void }): JSX.Element | null {
  return null;
}
