import { ok } from "./harness";

export const SETTINGS = {
  game_directory: null,
  ram_mb: 4096,
  show_console_on_launch: true,
  close_launcher_on_game_start: false,
  check_game_processes: true,
  resolution_width: null,
  resolution_height: null,
  show_snapshots: false,
  show_alpha_versions: false,
  forge_ipv6_download: false,
  forge_proxy_fallback: true,
  notify_new_update: true,
  notify_new_message: true,
  notify_system_message: true,
  check_updates_on_start: true,
  auto_install_updates: false,
  open_launcher_on_profiles_tab: false,
  ui_sounds_enabled: true,
  discord_rpc_enabled: true,
  minimize_to_tray_on_close: false,
  autostart_enabled: false,
  animations_disabled: true,
  thematic_decorations_disabled: false,
  show_launcher_banners: true,
  background_accent_color: "#0b1530",
  background_image_url: null,
  background_blur_enabled: true,
  split_view_enabled: false,
  sidebar_position: "left",
  onboarding_completed: true,
  interface_language: "ru",
  custom_theme_id: null,
};

const profile = (id: string, name: string, version: string, loader: string, lastPlayed: number | null, playTime: number, mods: number) => ({
  id,
  name,
  icon_path: null,
  game_version: version,
  loader,
  loader_version: null,
  created_at: 1700000000,
  play_time_seconds: playTime,
  last_played_at: lastPlayed,
  mods_count: mods,
  resourcepacks_count: 0,
  shaderpacks_count: 0,
  total_size_bytes: 1024,
  directory: `/home/u/.local/share/Quarnel/instances/${id}`,
});

export const PROFILES = [
  profile("p1", "Survival Plus", "1.20.1", "vanilla", 1700003000, 7260, 12),
  profile("p2", "Create Above", "1.20.1", "fabric", 1700002000, 360, 48),
  profile("p3", "Old Times", "1.12.2", "forge", null, 0, 3),
];

export const VERSIONS = [
  { id: "1.21.1", version_type: "release", url: "http://127.0.0.1:1/1.21.1.json", release_time: "2024-08-08T00:00:00Z" },
  { id: "1.20.1", version_type: "release", url: "http://127.0.0.1:1/1.20.1.json", release_time: "2023-06-12T00:00:00Z" },
  { id: "1.12.2", version_type: "release", url: "http://127.0.0.1:1/1.12.2.json", release_time: "2017-09-18T00:00:00Z" },
];

// The versions tab with Forge 47.2.0 installed for 1.20.1 and two builds offered for that game.
export const FORGE_INSTALLED = {
  fetch_forge_versions: ok([{ id: "1.20.1-forge-47.2.0", mc_version: "1.20.1", forge_build: "47.2.0", installer_url: "http://127.0.0.1:1/forge-47.2.0.jar" }]),
  list_installed_versions: ok(["1.20.1-forge-47.2.0"]),
  get_version_install_details: ok({ gameVersion: "1.20.1", hasGameFiles: true, hasLoader: true, loaderVersions: ["47.2.0"] }),
  fetch_forge_builds_for_game: ok([{ version: "47.3.0" }, { version: "47.2.0" }]),
};

export function baseAnswers(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    get_settings: ok(SETTINGS),
    set_settings: ok(null),
    get_system_memory_gb: ok(16),
    list_launcher_accounts: ok([
      { id: "la_1", label: "Alex", kind: "offline", is_active: true },
      { id: "la_2", label: "Notch", kind: "microsoft", is_active: false },
    ]),
    get_profile: ok({ nickname: "Alex", ely_username: null, ely_uuid: null, mc_uuid: null, mc_username: null, has_mc_access_token: true, has_ms_id_token: false }),
    set_profile: ok(null),
    get_selected_profile: ok(null),
    get_profiles: ok([]),
    list_installed_versions: ok(["1.20.1"]),
    fetch_versions_for_loader: ok(VERSIONS),
    cancel_download: ok(null),
    get_profile_icon_data_uri: ok(null),
    ...overrides,
  };
}
