// What the play logic reads and calls around it, bundled so its parts share one view.
import type { LaunchContext } from "../../api/activity";
import type { DownloadProgress, CatalogueEntry, Loader } from "../../bridge/records";
import type { TextValues } from "../../i18n";
import type { Accounts } from "../accounts";
import type { NameProblem } from "../accounts-nickname";
import type { GameConsole } from "../console/console";
import type { Deps } from "../deps";
import type { Instances } from "../instances";
import type { Jobs } from "../jobs";
import type { NotificationKind, NotificationOptions } from "../notifications";
import type { SettingsStore } from "../settings";
import { Store } from "../store";

export type GameStatus = "idle" | "running" | "stopped" | "crashed";

// The question asked before the selected instance's folder is played with another version than
// the instance's own.
export interface OtherVersionAsk {
  instanceId: string;
  name: string;
  instanceVersion: string;
  version: string;
}

// The offer to rename an offline account whose name the game refuses, made in place of its launch.
export interface RenameAsk {
  name: string;
  problem: NameProblem;
}

export interface PlayState {
  loader: Loader;
  entries: CatalogueEntry[];
  selectedId: string | null;
  loading: boolean;
  // The list being loaded got no answer and its service is tried again.
  retrying: boolean;
  // The last load failed and left no list to show.
  loadFailed: boolean;
  installedIds: string[];
  unfinishedIds: string[];
  loaderSet: string[];
  fabricProfile: string | null;
  quiltProfile: string | null;
  status: GameStatus;
  launching: boolean;
  stopping: boolean;
  installing: boolean;
  paused: boolean;
  // A pause was pressed and the install has not yet reported it stopped.
  pausing: boolean;
  progress: DownloadProgress | null;
  // What the launch under way waits for (another job's hold), as its figure says; none otherwise.
  launchWaiting: string | null;
  runningSince: number | null;
  otherVersionAsk: OtherVersionAsk | null;
  renameAsk: RenameAsk | null;
}

export interface PlayContext {
  deps: Deps;
  state: Store<PlayState>;
  settings: SettingsStore;
  instances: Instances;
  accounts: Accounts;
  console: GameConsole;
  jobs: Jobs;
  notify(kind: NotificationKind, key: string, values?: TextValues, options?: NotificationOptions): void;
  showConsole(): void;
  // Opens the console a notice sends the user to.
  openConsoleForNotice(): void;
  // How the running game was started, for the announced presence; none while no game runs.
  launchContext: Store<LaunchContext | null>;
  // The statistics report of a launch that succeeded.
  reportLaunch(): void;
}

export function selectedEntry(state: PlayState): CatalogueEntry | undefined {
  return state.entries.find((e) => e.id === state.selectedId);
}
