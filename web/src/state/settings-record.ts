import type { Settings } from "../bridge/records";

// What every reader uses while the settings are not loaded, and what a failed load keeps.
export const FALLBACK_SETTINGS: Settings = {
  game_directory: null,
  ram_mb: 4096,
  show_console_on_launch: false,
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
  animations_disabled: false,
  thematic_decorations_disabled: false,
  show_launcher_banners: true,
  background_accent_color: "#0b1530",
  background_image_url: null,
  background_blur_enabled: true,
  split_view_enabled: false,
  sidebar_position: "left",
  onboarding_completed: false,
  interface_language: "ru",
  custom_theme_id: null,
};

// Keys that an instance overrides; with an instance named they are saved to it alone.
export const INSTANCE_KEYS = ["ram_mb", "show_console_on_launch", "close_launcher_on_game_start", "check_game_processes"] as const;

export type SettingsPatch = Partial<Settings>;

export function splitPatch(patch: SettingsPatch): { instance: SettingsPatch; launcher: SettingsPatch } {
  const instance: Record<string, unknown> = {};
  const launcher: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(patch)) {
    if ((INSTANCE_KEYS as readonly string[]).includes(key)) instance[key] = value;
    else launcher[key] = value;
  }
  return { instance: instance as SettingsPatch, launcher: launcher as SettingsPatch };
}
