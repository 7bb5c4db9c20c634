// An instance's icon as a data address, read again when the instance or its refresh key changes;
// null while it loads, when it has none, or when the read fails.
import { useEffect, useState } from "react";
import { useLauncher } from "../shell/launcher-context";

export function useInstanceIcon(id: string, refreshKey?: unknown): string | null {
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
  return icon;
}
