// The instance detail's console panel: expanded or collapsed (kept in local storage) and the
// output it shows, the live one or an archived session. Kept by the window's launcher so that a
// version change can bring it to the live output; the detail itself reports, through the
// launcher, whether it is on screen expanded.
import type { KeyValueStorage } from "../deps";
import { CONSOLE_EXPANDED_KEY } from "../instances-screen/content";
import { Store } from "../store";

export const LIVE = "live";

export interface ManagePanelState {
  expanded: boolean;
  // "live" or the id of an archived session.
  source: string;
}

export class ManageConsolePanel {
  readonly state: Store<ManagePanelState>;

  constructor(private readonly storage: KeyValueStorage) {
    this.state = new Store<ManagePanelState>({ expanded: storage.get(CONSOLE_EXPANDED_KEY) !== "0", source: LIVE });
  }

  setExpanded(expanded: boolean): void {
    this.state.update({ expanded });
    this.storage.set(CONSOLE_EXPANDED_KEY, expanded ? "1" : "0");
  }

  setSource(source: string): void {
    this.state.update({ source });
  }

  // Before an install for the instance: its live output, open.
  showLive(): void {
    this.setSource(LIVE);
    this.setExpanded(true);
  }
}
