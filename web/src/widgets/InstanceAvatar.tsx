import { useInstanceIcon } from "./instance-icon";

export interface InstanceAvatarProps {
  id: string;
  name: string;
  sizeClass?: string;
  initialClass?: string;
  fit?: "cover" | "contain";
  refreshKey?: unknown;
}

// The instance's first letter, under its icon when it has one.
export function InstanceAvatar({ id, name, sizeClass = "h-10 w-10", initialClass = "text-sm", fit = "cover", refreshKey }: InstanceAvatarProps) {
  const icon = useInstanceIcon(id, refreshKey);
  const letter = name.trim().charAt(0).toUpperCase() || "?";
  return (
    <div className={`relative flex shrink-0 items-center justify-center overflow-hidden rounded-xl bg-white/10 font-bold text-white/80 ${sizeClass}`}>
      <span className={initialClass}>{letter}</span>
      {icon && <img src={icon} alt="" className={`absolute inset-0 h-full w-full ${fit === "contain" ? "object-contain" : "object-cover"}`} />}
    </div>
  );
}
