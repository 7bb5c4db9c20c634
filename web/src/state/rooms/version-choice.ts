// A loader and a version picked from that loader's native list, for a room's game: the
// creation dialog's and the owner's game block.
import { errorText } from "../../bridge/core";
import type { Invoker } from "../../bridge/commands";
import { Store } from "../store";
import type { RoomLoader } from "./room-texts";

export interface VersionOption {
  id: string;
  label: string;
}

export interface VersionChoiceState {
  loader: RoomLoader;
  version: string | null;
  options: VersionOption[];
  loading: boolean;
}

type Listed = { id: string; mc_version?: string };

// Forge and NeoForge builds show their game version with the id in parentheses.
export function versionOption(entry: Listed): VersionOption {
  return { id: entry.id, label: entry.mc_version ? `${entry.mc_version} (${entry.id})` : entry.id };
}

export async function loaderVersions(call: Invoker, loader: RoomLoader): Promise<VersionOption[]> {
  let list: Listed[];
  if (loader === "forge") list = await call("fetch_forge_versions");
  else if (loader === "neoforge") list = await call("fetch_neoforge_versions");
  else list = await call("fetch_versions_for_loader", { loader, showSnapshots: false, showAlpha: false });
  return list.map(versionOption);
}

export class VersionChoice {
  readonly state = new Store<VersionChoiceState>({ loader: "vanilla", version: null, options: [], loading: false });
  private run = 0;

  // `failed` shows a load error; without it a failure only empties the list.
  constructor(
    private readonly call: Invoker,
    private readonly failed?: (message: string) => void,
  ) {}

  // The previous choice stays when the new list has it, else the first entry is taken.
  async load(loader: RoomLoader = this.state.get().loader, keep: string | null = this.state.get().version): Promise<void> {
    const run = ++this.run;
    this.state.update({ loader, loading: true });
    try {
      const options = await loaderVersions(this.call, loader);
      if (run !== this.run) return;
      const version = options.some((o) => o.id === keep) ? keep : (options[0]?.id ?? null);
      this.state.update({ options, version, loading: false });
    } catch (error) {
      if (run !== this.run) return;
      this.state.update({ options: [], version: null, loading: false });
      this.failed?.(errorText(error));
    }
  }

  setVersion = (version: string) => this.state.update({ version });

  reset(): void {
    this.run++;
    this.state.set({ loader: "vanilla", version: null, options: [], loading: false });
  }
}
