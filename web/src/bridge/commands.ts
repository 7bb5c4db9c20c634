// The native commands the page calls: name -> argument keys and types -> result type. A call
// through `Invoker` with a mistyped name or key fails the type check. One entry per line: a
// native test reads the names from this file and checks them against the command table.
import { invoke } from "./core";
import type {
  CatalogueEntry,
  ClearedCache,
  ContentCategory,
  ContentUpdateChoice,
  ExternalLauncherType,
  FileNode,
  ImportableInstance,
  PreviewResult,
  ProfileBackupInfo,
  ProfileContentUpdate,
  ProfileIncompatibleContent,
  ProfileItemEntry,
  ProfileItemMetadata,
  ScreenshotInfo,
  ForgeVersionSummary,
  GameLaunched,
  IdentityLinkAnswer,
  InstanceProfileSummary,
  MrpackFilesOutcome,
  MrpackImported,
  JavaArgsValidationResult,
  JavaIntegrityCheckResult,
  JavaRuntimeInfo,
  JavaSettings,
  LauncherSettingsBackup,
  LauncherAccountSummary,
  LoaderVersionOption,
  McCapeInfo,
  McSkinInfo,
  NeoForgeVersionSummary,
  ProfileView,
  Settings,
  ThemeInfo,
  VersionInstallDetails,
  VersionIntegrityCheckResult,
  VersionSummary,
} from "./records";

type NoArgs = Record<string, never>;
// A command that starts a job the page shows beside a button of its own carries the job's id
// (newJobId): the job's waits name it, and that button's cancel_download ends that job alone.
type JobArgs = { jobId?: string };
export type ExportFormat = "mrpack" | "zip";

export interface CommandMap {
  get_settings: { args: NoArgs; result: Settings };
  get_effective_settings: { args: { profileId: string }; result: Settings };
  set_settings: { args: { settings: Settings; jobId?: string }; result: null };
  update_profile_settings: { args: { id: string; patch: Partial<Settings> }; result: unknown };
  get_system_memory_gb: { args: NoArgs; result: number };
  take_pending_profile_launch: { args: NoArgs; result: string | null };
  take_pending_mrpack_open: { args: NoArgs; result: string | null };
  get_platform_tokens: { args: NoArgs; result: { access_token: string | null; refresh_token: string | null } };
  set_platform_tokens: { args: { accessToken: string; refreshToken: string }; result: null };
  remove_platform_tokens: { args: NoArgs; result: null };
  get_platform_api_base: { args: NoArgs; result: string };
  link_platform_identity: { args: { provider: "minecraft" | "ely" }; result: IdentityLinkAnswer };
  get_selected_profile: { args: NoArgs; result: InstanceProfileSummary | null };
  set_selected_profile: { args: { id: string | null }; result: unknown };
  get_profiles: { args: NoArgs; result: InstanceProfileSummary[] };
  delete_profile: { args: { id: string }; result: unknown };
  get_profile: { args: NoArgs; result: ProfileView };
  set_profile: { args: { nickname: string }; result: null };
  list_launcher_accounts: { args: NoArgs; result: LauncherAccountSummary[] };
  add_launcher_account: { args: { nickname: string | null }; result: null };
  switch_launcher_account: { args: { accountId: string }; result: null };
  remove_launcher_account: { args: { accountId: string }; result: null };
  ely_login_with_password: { args: { username: string; password: string; totpToken: string | null }; result: unknown };
  list_installed_versions: { args: NoArgs; result: string[] };
  list_unfinished_versions: { args: NoArgs; result: string[] };
  fetch_forge_versions: { args: NoArgs; result: ForgeVersionSummary[] };
  fetch_neoforge_versions: { args: NoArgs; result: NeoForgeVersionSummary[] };
  fetch_versions_for_loader: { args: { loader: string; showSnapshots: boolean; showAlpha: boolean }; result: VersionSummary[] };
  list_installed_fabric_game_versions: { args: NoArgs; result: string[] };
  list_installed_quilt_game_versions: { args: NoArgs; result: string[] };
  get_installed_fabric_profile_id: { args: { gameVersion: string; loaderVersion: string | null }; result: string | null };
  get_installed_quilt_profile_id: { args: { gameVersion: string; loaderVersion: string | null }; result: string | null };
  // With the id of one job, that job alone; without, every job running.
  cancel_download: { args: JobArgs; result: null };
  install_version: { args: { versionId: string; versionUrl: string; repair?: boolean } & JobArgs; result: null };
  install_local_version: { args: { versionId: string; repair?: boolean } & JobArgs; result: null };
  fetch_fabric_loaders: { args: { gameVersion: string } & JobArgs; result: LoaderVersionOption[] };
  install_fabric: { args: { gameVersion: string; loaderVersion: string } & JobArgs; result: string };
  install_quilt: { args: { gameVersion: string; loaderVersion: string | null } & JobArgs; result: string };
  install_forge: { args: { versionId: string; installerUrl: string } & JobArgs; result: null };
  install_neoforge: { args: { versionId: string } & JobArgs; result: null };
  fetch_neoforge_builds_for_game: { args: { gameVersion: string } & JobArgs; result: LoaderVersionOption[] };
  launch_game: { args: { versionId: string; versionUrl: string | null; serverAddress?: string } & JobArgs; result: GameLaunched };
  stop_game: { args: NoArgs; result: null };
  open_game_folder: { args: { profileId: string | null }; result: null };
  get_profile_icon_data_uri: { args: { profileId: string }; result: string | null };
  read_picked_icon: { args: { path: string }; result: string };
  reset_settings_to_default: { args: { jobId?: string }; result: Settings };
  get_launcher_cache_size: { args: NoArgs; result: number };
  clear_launcher_cache: { args: NoArgs; result: ClearedCache };
  get_java_settings: { args: NoArgs; result: JavaSettings };
  get_profile_java_settings: { args: { id: string }; result: JavaSettings };
  set_java_settings: { args: { settings: JavaSettings }; result: null };
  set_profile_java_settings: { args: { id: string; settings: JavaSettings }; result: null };
  list_installed_java_runtimes: { args: NoArgs; result: JavaRuntimeInfo[] };
  detect_java_runtimes: { args: NoArgs; result: JavaRuntimeInfo[] };
  verify_java_runtimes: { args: { majors: number[] }; result: JavaIntegrityCheckResult };
  reinstall_java_runtimes: { args: { majors: number[] }; result: JavaRuntimeInfo[] };
  validate_java_args: { args: { javaPath: string | null; args: string }; result: JavaArgsValidationResult };
  fetch_quilt_loaders: { args: { gameVersion: string }; result: LoaderVersionOption[] };
  fetch_forge_builds_for_game: { args: { gameVersion: string }; result: LoaderVersionOption[] };
  check_version_files_integrity: { args: { versionId: string; versionUrl: string | null }; result: VersionIntegrityCheckResult };
  get_version_install_details: { args: { loader: string; itemId: string }; result: VersionInstallDetails };
  delete_minecraft_installation: { args: { loader: string; itemId: string; scope: "game" | "loader" | "all" } & JobArgs; result: null };
  import_custom_version: { args: { jsonPath: string; jarPath: string | null }; result: string };
  list_themes: { args: NoArgs; result: ThemeInfo[] };
  import_theme_zip: { args: { sourcePath: string }; result: ThemeInfo };
  create_empty_theme: { args: { name: string }; result: ThemeInfo };
  open_themes_folder: { args: NoArgs; result: null };
  open_theme_css_file: { args: { themeId: string }; result: null };
  delete_theme: { args: { themeId: string }; result: null };
  set_background_image: { args: { sourcePath: string | null }; result: string | null };
  get_background_data_uri: { args: NoArgs; result: string | null };
  get_theme_css: { args: { themeId: string }; result: string };
  get_theme_dir: { args: { themeId: string }; result: string };
  discord_presence_update: { args: { details: string; state: string | null; tab: string }; result: null };
  discord_presence_clear: { args: NoArgs; result: null };
  export_launcher_settings_backup: { args: { path: string; sidebarOrder: string[] | null }; result: string };
  import_launcher_settings_backup: { args: { path: string }; result: LauncherSettingsBackup };
  create_profile_desktop_shortcut: { args: { profileId: string }; result: string | null };
  create_profile: { args: { name: string; gameVersion: string; loader: string; loaderVersion: string | null; iconSourcePath: string | null; initialSettings: null }; result: InstanceProfileSummary };
  rename_profile: { args: { id: string; name: string }; result: unknown };
  duplicate_profile: { args: { profileId: string; jobId?: string; copyWord?: string }; result: InstanceProfileSummary };
  set_profile_icon_from_file: { args: { profileId: string; iconSourcePath: string }; result: string | null };
  fetch_all_versions: { args: NoArgs; result: VersionSummary[] };
  import_mrpack_as_new_profile: { args: { mrpackPath: string } & JobArgs; result: MrpackImported };
  import_mrpack: { args: { profileId: string; mrpackPath: string } & JobArgs; result: MrpackFilesOutcome };
  default_external_launcher_path: { args: { launcherType: ExternalLauncherType }; result: string | null };
  list_importable_instances: { args: { launcherType: ExternalLauncherType; basePath: string | null }; result: ImportableInstance[] | null };
  import_selected_external_instance: { args: { launcherType: ExternalLauncherType; basePath: string | null; instancePath: string; displayName: string; loader: string | null; gameVersion: string | null; iconPath: string | null }; result: InstanceProfileSummary };
  list_profile_items: { args: { id: string; category: ContentCategory }; result: ProfileItemEntry[] };
  list_game_root_items: { args: { category: ContentCategory }; result: string[] };
  resolve_profile_item_metadata: { args: { profileId: string; category: ContentCategory }; result: ProfileItemMetadata[] };
  set_profile_item_enabled: { args: { id: string; category: ContentCategory; filename: string; enabled: boolean }; result: unknown };
  delete_item: { args: { id: string; category: ContentCategory; filename: string }; result: unknown };
  add_profile_files: { args: { id: string; category: ContentCategory; files: string[] }; result: unknown };
  reorder_profile_resource_packs: { args: { id: string; orderedNames: string[] }; result: unknown };
  check_profile_content_updates: { args: { profileId: string; category: ContentCategory }; result: ProfileContentUpdate[] };
  create_profile_backup: { args: { profileId: string } & JobArgs; result: unknown };
  apply_profile_content_updates: { args: { profileId: string; category: ContentCategory; updates: ContentUpdateChoice[] } & JobArgs; result: number };
  change_profile_version: { args: { id: string; gameVersion: string; loaderVersion: string | null }; result: InstanceProfileSummary };
  check_profile_incompatible_content: { args: { profileId: string; category: string }; result: ProfileIncompatibleContent[] };
  list_build_files: { args: { buildId: string }; result: FileNode[] };
  preview_export: { args: { buildId: string; selected: string[]; ignores: string[]; format: ExportFormat }; result: PreviewResult };
  export_build: { args: { buildId: string; selected: string[]; ignores: string[]; format: ExportFormat; outPath: string } & JobArgs; result: unknown };
  list_profile_backups: { args: { profileId: string }; result: ProfileBackupInfo[] };
  restore_profile_backup_as_new: { args: { profileId: string; backupId: string } & JobArgs; result: InstanceProfileSummary };
  delete_profile_backup: { args: { profileId: string; backupId: string }; result: unknown };
  open_profile_backups_folder: { args: { profileId: string }; result: unknown };
  list_screenshots: { args: { profileId: string }; result: ScreenshotInfo[] };
  get_screenshot_thumbnail: { args: { profileId: string; name: string; maxSize: number }; result: string | null };
  delete_screenshot: { args: { profileId: string; name: string }; result: unknown };
  open_screenshots_folder: { args: { profileId: string }; result: unknown };
  open_screenshot: { args: { profileId: string; name: string }; result: unknown };
  get_ely_skin: { args: { username: string }; result: string | null };
  get_mc_skin: { args: { uuid: string }; result: string | null };
  get_ely_avatar: { args: { username: string }; result: string | null };
  get_mc_avatar: { args: { uuid: string }; result: string | null };
  get_mc_texture_data_url: { args: { url: string }; result: string | null };
  apply_mc_skin_by_username: { args: { username: string }; result: string | null };
  set_mc_active_skin: { args: { skinId: string }; result: string | null };
  upload_mc_skin: { args: { filePath: string; variant: "classic" | "slim" }; result: string | null };
  list_mc_skins: { args: NoArgs; result: McSkinInfo[] };
  list_mc_capes: { args: NoArgs; result: McCapeInfo[] };
  set_mc_active_cape: { args: { capeId: string | null }; result: McCapeInfo[] };
  start_ms_oauth: { args: { language: string }; result: string };
  ms_logout: { args: NoArgs; result: null };
  start_ely_oauth: { args: NoArgs; result: string };
  ely_logout: { args: NoArgs; result: null };
  curseforge_search_mods: { args: { contentType: string; searchFilter: string; gameVersion: string; loader: string; index: number; pageSize: number; sortField: number | null; categoryId: number | null }; result: unknown };
  curseforge_get_mod: { args: { modId: number }; result: unknown };
  curseforge_get_mod_files: { args: { modId: number; gameVersion: string; loader: string }; result: unknown[] };
  curseforge_list_categories: { args: { contentType: string }; result: unknown[] | null };
  curseforge_list_minecraft_versions: { args: NoArgs; result: string[] };
  download_curseforge_file: { args: { modId: number; fileId: number; category: string; filename: string; profileId: string | null } & JobArgs; result: null };
  download_curseforge_modpack_and_import: { args: { modId: number; fileId: number; filename: string; iconUrl: string | null } & JobArgs; result: InstanceProfileSummary };
  download_modrinth_with_dependencies: { args: { category: string; versionId: string; gameVersion: string; loader: string; profileId: string | null } & JobArgs; result: { filename: string; skipped: boolean }[] };
  download_modrinth_file: { args: { category: string; url: string; filename: string; profileId: string | null } & JobArgs; result: null };
  download_modrinth_modpack_and_import: { args: { url: string; filename: string; iconUrl: string | null } & JobArgs; result: MrpackImported };
  lan_bridge_start_host: { args: { sessionId: string; lanPort: number }; result: null };
  lan_bridge_start_guest: { args: { sessionId: string }; result: number };
  lan_bridge_write: { args: { sessionId: string; dataB64: string }; result: null };
  lan_bridge_end_stream: { args: { sessionId: string }; result: null };
  lan_bridge_ack: { args: { sessionId: string; bytes: number }; result: null };
  lan_bridge_stop: { args: { sessionId: string | null }; result: null };
  lan_bridge_guest_allow_forward: { args: { sessionId: string }; result: null };
  get_local_lan_ip: { args: NoArgs; result: string | null };
}

export type CommandName = keyof CommandMap;
export type CommandArgs<K extends CommandName> = CommandMap[K]["args"];
export type CommandResult<K extends CommandName> = CommandMap[K]["result"];

export type Invoker = <K extends CommandName>(name: K, args?: CommandArgs<K>) => Promise<CommandResult<K>>;

// The real invoker: the page's bridge to the launcher.
export const callNative: Invoker = (name, args) => invoke(name, (args ?? {}) as Record<string, unknown>);

export type { CatalogueEntry };
