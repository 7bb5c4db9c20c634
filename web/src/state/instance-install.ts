// The install sequence an instance needs before it can start: the game version when it is not
// installed yet (as a background job), then the loader at the chosen version. Shared by the
// creation of an instance and by the change of its version.
import type { CatalogueRetryingPayload, LoaderVersionOption } from "../bridge/records";
import type { Deps } from "./deps";
import type { Jobs } from "./jobs";
import { FORGE_MIRROR } from "./settings-screen/build-config";
import { forgeInstallerUrl } from "./settings-screen/version-rows";

export interface InstallTarget {
  profileId: string;
  gameVersion: string;
  loader: string;
  loaderVersion: string | null;
  versionUrl: string;
}

export interface InstallHooks {
  deps: Deps;
  jobs: Jobs;
  notify(kind: "info" | "success", key: string, values?: Record<string, string>): void;
  prepareInstallConsole(profileId: string): void;
}

export async function installForInstance(h: InstallHooks, target: InstallTarget): Promise<void> {
  const { deps } = h;
  const g = target.gameVersion;
  h.prepareInstallConsole(target.profileId);
  const installed = await deps.call("list_installed_versions");
  if (!installed.includes(g)) {
    const jobId = `version:${g}`;
    h.jobs.start(jobId, g, "version");
    h.notify("info", "modpacks.toast.versionNotInstalled", { version: g });
    try {
      await deps.call("install_version", { versionId: g, versionUrl: target.versionUrl });
    } finally {
      h.jobs.finish(jobId);
    }
    h.notify("success", "modpacks.toast.versionInstalled", { version: g });
  }
  const v = target.loaderVersion;
  if (!v) return;
  switch (target.loader) {
    case "fabric":
      h.notify("info", "modpacks.toast.installingFabric", { version: v });
      await deps.call("install_fabric", { gameVersion: g, loaderVersion: v });
      return;
    case "quilt":
      h.notify("info", "modpacks.toast.installingQuilt", { version: v });
      await deps.call("install_quilt", { gameVersion: g, loaderVersion: v });
      return;
    case "forge": {
      const listed = (await deps.call("fetch_forge_versions")).find((e) => e.mc_version === g && e.forge_build === v);
      const versionId = listed?.id ?? `${g}-forge-${v}`;
      const installerUrl = listed?.installer_url ?? forgeInstallerUrl(FORGE_MIRROR, g, v);
      h.notify("info", "modpacks.toast.installingForge", { version: v });
      await deps.call("install_forge", { versionId, installerUrl });
      return;
    }
    case "neoforge":
      h.notify("info", "modpacks.toast.installingNeoForge", { version: v });
      await deps.call("install_neoforge", { versionId: `${g}-neoforge-${v}` });
      return;
  }
}

// The version lists of a loader for one game version, and the choice that follows a new list:
// the current one when still offered, else the first stable, else the first.
export function loaderVersionsCommand(loader: string) {
  switch (loader) {
    case "fabric":
      return "fetch_fabric_loaders" as const;
    case "quilt":
      return "fetch_quilt_loaders" as const;
    case "forge":
      return "fetch_forge_builds_for_game" as const;
    case "neoforge":
      return "fetch_neoforge_builds_for_game" as const;
    default:
      return null;
  }
}

// A loader's versions for one game version; `retrying` hears each pause while the service gets
// another attempt, so that the picker says so in place of loading. Forge's builds tell nothing.
export async function fetchLoaderVersions(deps: Pick<Deps, "call" | "events">, loader: string, gameVersion: string, retrying: () => void): Promise<LoaderVersionOption[]> {
  const command = loaderVersionsCommand(loader);
  if (!command) return [];
  const catalogue = `${loader}-loaders`;
  const unlisten = deps.events.listen<CatalogueRetryingPayload>("catalogue-retrying", (payload) => {
    if (payload?.catalogue === catalogue) retrying();
  });
  try {
    const list = await deps.call(command, { gameVersion });
    return Array.isArray(list) ? list : [];
  } finally {
    unlisten.then(
      (stop) => stop(),
      () => {},
    );
  }
}

export function followLoaderChoice(current: string, versions: { version: string; channel?: string }[]): string {
  if (current && versions.some((v) => v.version === current)) return current;
  return versions.find((v) => v.channel === "stable")?.version ?? versions[0]?.version ?? "";
}

export const LOADER_NAMES: Record<string, string> = {
  vanilla: "Vanilla",
  forge: "Forge",
  fabric: "Fabric",
  quilt: "Quilt",
  neoforge: "NeoForge",
};

export function loaderName(loader: string): string {
  return LOADER_NAMES[loader] ?? loader;
}
