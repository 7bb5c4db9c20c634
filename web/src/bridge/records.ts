// JSON shapes of the native records the page reads, keyed as the native side writes them.

export type Loader = "vanilla" | "fabric" | "forge" | "quilt" | "neoforge";

export interface Settings {
  game_directory: string | null;
  ram_mb: number;
  show_console_on_launch: boolean;
  close_launcher_on_game_start: boolean;
  check_game_processes: boolean;
  resolution_width: number | null;
  resolution_height: number | null;
  show_snapshots: boolean;
  show_alpha_versions: boolean;
  forge_ipv6_download: boolean;
  forge_proxy_fallback: boolean;
  notify_new_update: boolean;
  notify_new_message: boolean;
  notify_system_message: boolean;
  check_updates_on_start: boolean;
  auto_install_updates: boolean;
  open_launcher_on_profiles_tab: boolean;
  ui_sounds_enabled: boolean;
  discord_rpc_enabled: boolean;
  minimize_to_tray_on_close: boolean;
  autostart_enabled: boolean;
  animations_disabled: boolean;
  thematic_decorations_disabled: boolean;
  show_launcher_banners: boolean;
  background_accent_color: string;
  background_image_url: string | null;
  background_blur_enabled: boolean;
  split_view_enabled: boolean;
  sidebar_position: string;
  onboarding_completed: boolean;
  interface_language: string;
  custom_theme_id: string | null;
}

export interface InstanceProfileSummary {
  id: string;
  name: string;
  icon_path: string | null;
  game_version: string;
  loader: string;
  loader_version: string | null;
  created_at: number;
  play_time_seconds?: number;
  last_played_at: number | null;
  mods_count: number;
  resourcepacks_count: number;
  shaderpacks_count: number;
  total_size_bytes: number;
  directory: string;
}

// A file of a .mrpack that did not arrive in the instance: where it was wanted, from where, why.
export interface MrpackMissingFile {
  path: string;
  url: string;
  reason: string;
}

// What a .mrpack import into an instance brought: the files that did not arrive.
export interface MrpackFilesOutcome {
  failed_files?: MrpackMissingFile[];
}

// A new instance from a .mrpack, with the pack's files that did not arrive in it.
export interface MrpackImported extends InstanceProfileSummary, MrpackFilesOutcome {}

// The active account as `get_profile` answers it and the sign-in events carry it: the identity
// fields, and for each token only whether the account holds one. The tokens stay native.
export interface ProfileView {
  nickname?: string | null;
  ely_username?: string | null;
  ely_uuid?: string | null;
  has_ely_access_token?: boolean;
  has_ely_client_token?: boolean;
  has_ely_refresh_token?: boolean;
  has_ms_access_token?: boolean;
  has_ms_refresh_token?: boolean;
  has_ms_id_token?: boolean;
  mc_uuid?: string | null;
  mc_username?: string | null;
  has_mc_access_token?: boolean;
}

// The launcher API server's answer to an identity link the native side sent.
export interface IdentityLinkAnswer {
  status: number;
  body: string;
}

// The signed-in Microsoft account's skins and capes as the native side lists them.
export interface McSkinInfo {
  id: string;
  alias: string;
  url: string;
  variant: string;
  state: string;
}

export interface McCapeInfo {
  id: string;
  alias: string;
  url: string;
  state: string;
}

export interface LauncherAccountSummary {
  id: string;
  label: string;
  kind: "microsoft" | "ely" | "offline";
  is_active: boolean;
}

export interface VersionSummary {
  id: string;
  version_type: string;
  url: string;
  release_time: string;
}

export interface ForgeVersionSummary {
  id: string;
  mc_version: string;
  forge_build: string;
  installer_url: string;
}

export interface NeoForgeVersionSummary {
  id: string;
  mc_version: string;
  neoforge_build: string;
  installer_url: string;
}

export type CatalogueEntry = Partial<VersionSummary & ForgeVersionSummary & NeoForgeVersionSummary> & { id: string };

export interface LoaderVersionOption {
  version: string;
  channel?: "stable" | "beta" | "alpha";
}

export interface DownloadProgress {
  version_id: string;
  downloaded: number;
  total: number;
  percent: number;
  // What the install waits for before it goes on (another's removal of its version, say); only
  // on the figure that begins the wait.
  waiting?: string;
  // The id of the job whose wait the figure begins or ends (the jobId of its command); only on
  // those figures.
  job_id?: string;
}

// "profile-backup-progress": a backup's bytes written of its total, the file it is at, and the id
// the page gave its command (absent when it gave none).
export interface ProfileBackupProgressPayload {
  bytes_written: number;
  current_file: string;
  profile_id: string;
  total_bytes: number;
  job_id?: string;
}

// "profile-restore-progress": a restore's bytes and files unpacked of what the backup holds.
export interface ProfileRestoreProgressPayload {
  profile_id: string;
  backup_id: string;
  bytes_done: number;
  bytes_total: number;
  files_done: number;
  files_total: number;
  job_id?: string;
}

// A native job that waits for another's hold of what it works on ("job-waiting"): `job` is its
// kind ("backup", "export", "content", "modpack", "version-removal"), `subject` the instance id
// or the removed item's id, `waiting` what it waits for, null once the wait is over, and `job_id`
// the id the page gave the job's command (absent when it gave none).
export interface JobWaitingPayload {
  job: string;
  subject: string;
  waiting: string | null;
  job_id?: string;
}

// "copy-progress": a long copy of a job the page started (an instance duplicated, the game folder
// moved), its bytes and files done of the totals added up before it began.
export interface CopyProgressPayload {
  job: string;
  subject: string;
  bytes_done: number;
  bytes_total: number;
  files_done: number;
  files_total: number;
  job_id?: string;
}

// "game-folder-left-behind": what a move of the game data left in the old folder (the new one had
// entries of the same names): the first entries, relative to it, and how many in all.
export interface GameFolderLeftBehindPayload {
  old_root: string;
  entries: string[];
  count: number;
}

// "catalogue-retrying": a list of the play screen got no answer and is tried again after
// `wait_ms`.
export interface CatalogueRetryingPayload {
  catalogue: string;
  wait_ms: number;
}

export interface ConsoleLinePayload {
  line: string;
  source: "stdout" | "stderr";
}

export interface GameExitPayload {
  exit_code: number | null;
  launch_id: number;
}

// The answer of launch_game: the launch that started, which its game's exit event names too.
export interface GameLaunched {
  launch_id: number;
}

export interface PlaytimePayload {
  profile_id: string;
  delta_seconds: number;
  total_seconds: number;
}

// The Java choice and JVM options, launcher-wide or of one instance.
export interface JavaSettings {
  use_custom_jvm_args: boolean;
  java_path: string | null;
  xms: string | null;
  xmx: string | null;
  jvm_args: string | null;
  preset: string | null;
  prefer_ipv6_network: boolean;
}

export interface JavaRuntimeInfo {
  path: string;
  version: string;
  source: string;
}

export interface JavaArgsValidationResult {
  ok: boolean;
  warnings: string[];
  errors: string[];
  output: string;
}

export interface JavaIntegrityCheckResult {
  is_ok: boolean;
  checked_files: number;
  missing_files: number;
  corrupted_files: number;
  runtimes_checked: number;
}

export interface VersionIntegrityCheckResult {
  is_ok: boolean;
  checked_files: number;
  missing_files: number;
  corrupted_files: number;
}

export interface VersionInstallDetails {
  gameVersion: string;
  hasGameFiles: boolean;
  hasLoader: boolean;
  loaderVersions: string[];
  profileIds?: string[];
  loaderVersionId?: string | null;
}

export interface ThemeInfo {
  id: string;
  name: string;
  author: string;
  description: string;
  version: string;
}

// What clear_launcher_cache left for the downloads and imports that still use it.
export interface ClearedCache {
  keptFiles: number;
  keptBytes: number;
}

export interface LauncherSettingsBackup {
  format_version: number;
  exported_at_ms: number;
  settings: Settings;
  java_settings: JavaSettings;
  sidebar_order?: string[] | null;
}

// One file or folder of an instance as the export lists it; a folder's size is its total.
export interface FileNode {
  path: string;
  name: string;
  is_dir: boolean;
  size: number;
  children?: FileNode[] | null;
}

export interface PreviewFile {
  path: string;
  size: number;
  source: "modrinth" | "override";
}

export interface PreviewResult {
  files: PreviewFile[];
  total_bytes: number;
  download_bytes: number;
  resolved_count: number;
  override_count: number;
}

export interface ExportProgressPayload {
  bytes_written: number;
  total_bytes: number;
  current_file: string;
}

export interface ExportFinishedPayload {
  path: string;
  resolved_count: number;
  override_count: number;
  skipped_files: string[];
}

export interface ProfileBackupInfo {
  id: string;
  profile_id: string;
  created_at: number;
  size_bytes: number;
  path: string;
  profile_name: string;
}

export interface ScreenshotInfo {
  name: string;
  path: string;
  modified_at: number;
  size_bytes: number;
}

// One content file of an instance; `name` ends in ".disabled" while it is off.
export interface ProfileItemEntry {
  name: string;
  enabled: boolean;
}

export interface ProfileItemMetadata {
  filename: string;
  title?: string | null;
  iconUrl?: string | null;
  iconDataUri?: string | null;
  source?: string | null;
}

// One update offer of the content checks (Modrinth or CurseForge).
export interface ProfileContentUpdate {
  filename: string;
  enabled: boolean;
  projectId: string;
  title: string;
  currentVersionId: string;
  currentVersionNumber: string;
  latestVersionId: string;
  latestVersionNumber: string;
  latestUrl: string;
  latestFilename: string;
  latestSha1?: string | null;
}

// An accepted offer as `apply_profile_content_updates` reads it.
export interface ApplyProfileContentUpdate {
  filename: string;
  enabled: boolean;
  latestUrl: string;
  latestFilename: string;
  latestSha1: string | null;
}
export type ContentUpdateChoice = ApplyProfileContentUpdate;

// A content file that has no version for the instance's game version and loader.
export interface ProfileIncompatibleContent {
  filename: string;
  enabled: boolean;
  title: string;
  projectId?: string;
}

export type ExternalLauncherType = "auto" | "multi_m_c" | "prism_launcher" | "a_t_launcher" | "g_d_launcher" | "curse_forge" | "unknown";

export interface ImportableInstance {
  id: string;
  launcher_type: ExternalLauncherType;
  path: string;
  display_name: string;
  loader?: string | null;
  game_version?: string | null;
  icon_path?: string | null;
  icon_data_uri?: string | null;
  approx_size_bytes?: number | null;
  mods_count?: number | null;
  last_modified?: number | null;
}

// Progress of an import: phase, and the counters and message when the phase has them.
export interface ImportProgress {
  phase: string;
  current?: number | null;
  total?: number | null;
  message?: string | null;
}

export interface LastPlayedPayload {
  profile_id: string;
  last_played_at: number;
}

export type ContentCategory = "mods" | "resourcepacks" | "shaderpacks";
