import { useInstanceIcon } from "./instance-icon";

export interface InstanceAvatarProps {
  id: string;
  name: string;
  sizeClass?: string;
  initialClass?: string;
  fit?: "cover" | "contain";
  refreshKey?: unknown;
  // The editable form: a button that shows the edit picture on hover and calls `onEdit`.
  editable?: boolean;
  editTooltip?: string;
  onEdit?(): void;
  testId?: string;
}

// The instance's first letter, under its icon when it has one.
export function InstanceAvatar({ id, name, sizeClass = "h-10 w-10", initialClass = "text-sm", fit = "cover", refreshKey, editable, editTooltip, onEdit, testId }: InstanceAvatarProps) {
  const icon = useInstanceIcon(id, refreshKey);
  const letter = name.trim().charAt(0).toUpperCase() || "?";
  const face = (
    <>
      <span className={initialClass}>{letter}</span>
      {icon && <img src={icon} alt="" className={`absolute inset-0 h-full w-full ${fit === "contain" ? "object-contain" : "object-cover"}`} />}
    </>
  );
  const box = `relative flex shrink-0 items-center justify-center overflow-hidden rounded-xl bg-white/10 font-bold text-white/80 ${sizeClass}`;
  if (!editable) return <div className={box} data-testid={testId}>{face}</div>;
  return (
    <button type="button" className={`group interactive-press ${box}`} title={editTooltip} aria-label={editTooltip} onClick={onEdit} data-testid={testId}>
      {face}
      <span className="absolute inset-0 flex items-center justify-center bg-black/55 opacity-0 transition-opacity duration-150 group-hover:opacity-100 group-focus-visible:opacity-100" data-testid="avatar-edit-overlay">
        <img src="/launcher-assets/edit.png" alt="" className="h-1/2 max-h-6 w-1/2 max-w-6" draggable={false} />
      </span>
    </button>
  );
}
