import { useEffect, useState } from "react";
import { useLauncher } from "../shell/launcher-context";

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
  const { deps } = useLauncher();
  const [icon, setIcon] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setIcon(null);
    deps
      .call("get_profile_icon_data_uri", { profileId: id })
      .then((uri) => live && setIcon(typeof uri === "string" && uri ? uri : null))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [deps, id, refreshKey]);
  const letter = name.trim().charAt(0).toUpperCase() || "?";
  return (
    <div className={`relative flex shrink-0 items-center justify-center overflow-hidden rounded-xl bg-white/10 font-bold text-white/80 ${sizeClass}`}>
      <span className={initialClass}>{letter}</span>
      {icon && <img src={icon} alt="" className={`absolute inset-0 h-full w-full ${fit === "contain" ? "object-contain" : "object-cover"}`} />}
    </div>
  );
}
