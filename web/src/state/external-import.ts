// One instance of another launcher imported: the arguments of the native import, shared by the
// instances screen and onboarding.
import type { CommandArgs } from "../bridge/commands";
import type { ExternalLauncherType, ImportableInstance } from "../bridge/records";

// A listing that could not tell the kind of its launcher hands the import the kind chosen.
export function externalImportArgs(row: ImportableInstance, chosen: ExternalLauncherType, basePath: string | null): CommandArgs<"import_selected_external_instance"> {
  return {
    launcherType: row.launcher_type === "unknown" || row.launcher_type === "auto" ? chosen : row.launcher_type,
    basePath,
    instancePath: row.path,
    displayName: row.display_name,
    loader: row.loader ?? null,
    gameVersion: row.game_version ?? null,
    iconPath: row.icon_path ?? null,
  };
}
