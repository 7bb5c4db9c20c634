// An instance dialog opened from the frame (the instance pill) rather than from the instances screen.
import { InstanceDialogs } from "../screens/instances/dialogs/InstanceDialogs";
import { useStore } from "../state/react";
import { useLauncher } from "./launcher-context";

export function ShellInstanceDialogs() {
  const launcher = useLauncher();
  const { kind, profileId } = useStore(launcher.instanceDialogs.shown);
  return <InstanceDialogs kind={kind} profileId={profileId} onClose={() => launcher.instanceDialogs.close()} />;
}
