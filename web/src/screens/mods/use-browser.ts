import { createContext, useContext, useEffect, useState } from "react";
import { endpoints } from "../../bridge/endpoints";
import type { Launcher } from "../../state/launcher";
import { ContentBrowser } from "../../state/mods/browser";

export const BrowserContext = createContext<ContentBrowser | null>(null);

export function useBrowser(): ContentBrowser {
  const browser = useContext(BrowserContext);
  if (!browser) throw new Error("useBrowser outside the content browser");
  return browser;
}

// The screen's store for as long as it is mounted, fed with the shell's instance and language.
export function useContentBrowser(launcher: Launcher): ContentBrowser {
  const [browser] = useState(
    () =>
      new ContentBrowser({
        deps: launcher.deps,
        t: launcher.t,
        notify: (kind, text, detail) => launcher.notifications.show(kind, text, { detail }),
        jobs: launcher.jobs,
        endpoints,
        // The new instance is in the list before its detail opens.
        openModpacksTab: (profileId) => {
          void launcher.instances.loadList().finally(() => {
            launcher.navigation.requestInstancesView("manage", profileId);
            launcher.setTab("modpacks");
          });
        },
        selectedModTitle: (title) => launcher.selectedModTitle.set(title),
      }),
  );
  useEffect(() => {
    const selected = () => {
      const s = launcher.instances.state.get().selected;
      return s ? { id: s.id, game_version: s.game_version, loader: s.loader } : null;
    };
    void browser.mount(selected(), launcher.settings.state.get().language);
    const offInstances = launcher.instances.state.subscribe(() => browser.setInstance(selected()));
    const offLanguage = launcher.settings.state.subscribe(() => browser.setLanguage(launcher.settings.state.get().language));
    return () => {
      offInstances();
      offLanguage();
      browser.dispose();
    };
  }, [browser, launcher]);
  return browser;
}
