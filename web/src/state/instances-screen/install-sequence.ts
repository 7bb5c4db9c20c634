// Installing an instance's game version and loader after creation (and after a version change):
// the game version first when it is missing, then the loader when a loader version is set.
import { FORGE_MIRROR } from "../settings-screen/build-config";
import { forgeInstallerUrl } from "../settings-screen/version-rows";
import type { Launcher } from "../launcher";

export interface InstallPlan {
  instanceId: string;
  gameVersion: string;
  versionUrl: string;
  loader: string;
  loaderVersion: string | null;
}

export async function runInstallSequence(launcher: Launcher, plan: InstallPlan): Promise<void> {
  const { deps, jobs } = launcher;
  const g = plan.gameVersion;
  await deps.call("reset_download_cancel").catch((error) => deps.log("reset_download_cancel:", error));
  launcher.console.prepareInstall(plan.instanceId);
  const installed = await deps.call("list_installed_versions");
  if (!installed.includes(g)) {
    const job = `version:${g}`;
    jobs.start(job, g, "version");
    launcher.notify("info", "modpacks.toast.versionNotInstalled", { version: g });
    try {
      await deps.call("install_version", { versionId: g, versionUrl: plan.versionUrl });
    } finally {
      jobs.finish(job);
    }
    launcher.notify("success", "modpacks.toast.versionInstalled", { version: g });
  }
  const v = plan.loaderVersion;
  if (!v) return;
  switch (plan.loader) {
    case "fabric":
      launcher.notify("info", "modpacks.toast.installingFabric", { version: v });
      await deps.call("install_fabric", { gameVersion: g, loaderVersion: v });
      break;
    case "quilt":
      launcher.notify("info", "modpacks.toast.installingQuilt", { version: v });
      await deps.call("install_quilt", { gameVersion: g, loaderVersion: v });
      break;
    case "forge": {
      const listed = (await deps.call("fetch_forge_versions")).find((f) => f.mc_version === g && f.forge_build === v);
      launcher.notify("info", "modpacks.toast.installingForge", { version: v });
      await deps.call("install_forge", {
        versionId: listed?.id ?? `${g}-forge-${v}`,
        installerUrl: listed?.installer_url ?? forgeInstallerUrl(FORGE_MIRROR, g, v),
      });
      break;
    }
    case "neoforge":
      launcher.notify("info", "modpacks.toast.installingNeoForge", { version: v });
      await deps.call("install_neoforge", { versionId: `${g}-neoforge-${v}` });
      break;
  }
}
