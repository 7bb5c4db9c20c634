import { createContext, useContext } from "react";
import type { Launcher } from "../state/launcher";
import { useStore } from "../state/react";

export const LauncherContext = createContext<Launcher | null>(null);

export function useLauncher(): Launcher {
  const launcher = useContext(LauncherContext);
  if (!launcher) throw new Error("useLauncher outside the main window root");
  return launcher;
}

// The translate function bound to the current language.
export function useT() {
  const launcher = useLauncher();
  useStore(launcher.settings.state);
  return launcher.t;
}
