/*
 * Declares one flat record of user options together with its defaults and its JSON mapping. A
 * Settings starts from its member initializers, read_settings takes the values whose keys are
 * present in the text, and write_settings_pretty turns the record back into text. The initializers
 * therefore serve twice: for a new object and for a key missing from a file. json_fields() uses
 * json::defaulted for the plain members and json::field for the optional ones.
 */
#pragma once
// The launcher-wide user options, stored as settings.json in the launcher data folder. Every
// key may be missing (its default applies); null is accepted only for the optional fields.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace models::settings {

// A function rather than a global string, so a Settings built during static initialization does
// not depend on the order in which source files initialize.
std::string default_interface_language();  // "ru"
std::string default_sidebar_position();    // "left"

struct Settings {
  std::optional<std::string> game_directory;
  // {"ram_mb": 8192} replaces this value while {} keeps 4096; null is refused, because the member
  // is not optional.
  std::uint32_t ram_mb = 4096;
  bool show_console_on_launch = false;
  bool close_launcher_on_game_start = false;
  // Starts true, so a file without this key turns the check on; changing the initializer changes
  // the meaning of such files.
  bool check_game_processes = true;
  // Width and height are separate optionals, so code that uses them has to handle one set without
  // the other.
  std::optional<std::uint32_t> resolution_width;
  std::optional<std::uint32_t> resolution_height;
  bool show_snapshots = false;
  bool show_alpha_versions = false;
  bool forge_ipv6_download = false;
  bool forge_proxy_fallback = true;
  bool notify_new_update = true;
  bool notify_new_message = true;
  bool notify_system_message = true;
  bool check_updates_on_start = true;
  bool auto_install_updates = false;
  bool open_launcher_on_profiles_tab = false;
  bool ui_sounds_enabled = true;
  bool discord_rpc_enabled = true;
  bool minimize_to_tray_on_close = false;
  bool autostart_enabled = false;
  bool animations_disabled = false;
  bool thematic_decorations_disabled = false;
  bool show_launcher_banners = true;
  std::string interface_language = default_interface_language();
  // Kept as text; this record does not check the colour format.
  std::string background_accent_color = "#0b1530";
  std::optional<std::string> background_image_url;
  bool background_blur_enabled = true;
  bool split_view_enabled = false;
  std::string sidebar_position = default_sidebar_position();
  bool onboarding_completed = false;
  std::optional<std::string> custom_theme_id;

  // Covers all members, so a Settings read from {} equals a default-built one.
  bool operator==(const Settings&) const = default;

  static constexpr std::string_view json_name = "Settings";
  static constexpr auto json_fields() {
    using S = Settings;
    // A new option needs both a member and an entry here. Use json::defaulted for a plain member,
    // so that files written before the option existed still load.
    return std::tuple{
        json::field("game_directory", &S::game_directory),
        json::defaulted("ram_mb", &S::ram_mb),
        json::defaulted("show_console_on_launch", &S::show_console_on_launch),
        json::defaulted("close_launcher_on_game_start", &S::close_launcher_on_game_start),
        json::defaulted("check_game_processes", &S::check_game_processes),
        json::field("resolution_width", &S::resolution_width),
        json::field("resolution_height", &S::resolution_height),
        json::defaulted("show_snapshots", &S::show_snapshots),
        json::defaulted("show_alpha_versions", &S::show_alpha_versions),
        json::defaulted("forge_ipv6_download", &S::forge_ipv6_download),
        json::defaulted("forge_proxy_fallback", &S::forge_proxy_fallback),
        json::defaulted("notify_new_update", &S::notify_new_update),
        json::defaulted("notify_new_message", &S::notify_new_message),
        json::defaulted("notify_system_message", &S::notify_system_message),
        json::defaulted("check_updates_on_start", &S::check_updates_on_start),
        json::defaulted("auto_install_updates", &S::auto_install_updates),
        json::defaulted("open_launcher_on_profiles_tab", &S::open_launcher_on_profiles_tab),
        json::defaulted("ui_sounds_enabled", &S::ui_sounds_enabled),
        json::defaulted("discord_rpc_enabled", &S::discord_rpc_enabled),
        json::defaulted("minimize_to_tray_on_close", &S::minimize_to_tray_on_close),
        json::defaulted("autostart_enabled", &S::autostart_enabled),
        json::defaulted("animations_disabled", &S::animations_disabled),
        json::defaulted("thematic_decorations_disabled", &S::thematic_decorations_disabled),
        json::defaulted("show_launcher_banners", &S::show_launcher_banners),
        json::defaulted("interface_language", &S::interface_language),
        json::defaulted("background_accent_color", &S::background_accent_color),
        json::field("background_image_url", &S::background_image_url),
        json::defaulted("background_blur_enabled", &S::background_blur_enabled),
        json::defaulted("split_view_enabled", &S::split_view_enabled),
        json::defaulted("sidebar_position", &S::sidebar_position),
        json::defaulted("onboarding_completed", &S::onboarding_completed),
        json::field("custom_theme_id", &S::custom_theme_id),
    };
  }
};

// Strict read of a whole settings.json text.
std::expected<Settings, std::string> read_settings(std::string_view text);
// settings.json form: pretty, two-space indent, every key, no final line break.
std::string write_settings_pretty(const Settings& s);

}  // namespace models::settings
