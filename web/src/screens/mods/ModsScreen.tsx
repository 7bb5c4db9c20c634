import { useLauncher } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import { FilterColumn } from "./FilterColumn";
import { ProjectPage } from "./ProjectPage";
import { ResultList } from "./ResultList";
import { Toolbar } from "./Toolbar";
import { BrowserContext, useContentBrowser } from "./use-browser";

// The "mods" tab: find projects on Modrinth and CurseForge, open their pages and install them.
export function ModsScreen() {
  const launcher = useLauncher();
  const browser = useContentBrowser(launcher);
  const s = useStore(browser.state);
  return (
    <BrowserContext.Provider value={browser}>
      <div className="flex h-full min-h-0 flex-col gap-3 pb-1" data-testid="screen-mods" data-provider={s.provider} data-type={s.type}>
        <Toolbar />
        <div className="flex min-h-0 flex-1 gap-3">
          {s.source === "catalog" && !s.detail.open && <FilterColumn />}
          <div className={`min-h-0 min-w-0 flex-1 ${s.detail.open ? "flex flex-col" : "overflow-y-auto pr-1"}`}>{s.detail.open ? <ProjectPage /> : <ResultList />}</div>
        </div>
      </div>
    </BrowserContext.Provider>
  );
}
