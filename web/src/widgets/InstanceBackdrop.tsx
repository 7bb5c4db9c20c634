import { useInstanceIcon } from "./instance-icon";

// The instance's icon drawn blurred behind its card (which is relative and clips); nothing
// without an icon.
export function InstanceBackdrop({ id, refreshKey }: { id: string; refreshKey?: unknown }) {
  const icon = useInstanceIcon(id, refreshKey);
  return icon ? <img src={icon} alt="" aria-hidden className="profile-card-icon-blur" draggable={false} data-testid="instance-backdrop" /> : null;
}
