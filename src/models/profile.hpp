/*
 * Defines the records for a game instance as plain structs whose json_fields() tuples tell the
 * generic JSON code which key fills which member. InstanceConfig is the stored identity, and
 * InstanceProfileSummary repeats its nine fields and adds counts, size and directory.
 * InstanceSettings mirrors some launcher-wide options as optionals, so that an unset value differs
 * from a chosen one, and embeds a whole JavaSettings.
 */
#pragma once
// Records of one instance folder: its identity (config.json), its per-instance overrides
// (settings.json) and the launcher's selected-instance file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"
#include "models/java.hpp"

namespace models::profile {

struct InstanceConfig {
  std::string id;
  std::string name;
  std::optional<std::string> icon_path;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  // The 0 is only the starting value in C++; unlike play_time_seconds, this key is not registered
  // with json::defaulted.
  std::uint64_t created_at = 0;
  std::uint64_t play_time_seconds = 0;
  std::optional<std::uint64_t> last_played_at;

  static constexpr std::string_view json_name = "InstanceConfig";
  static constexpr auto json_fields() {
    using C = InstanceConfig;
    // play_time_seconds is the one key here read through json::defaulted, so a config without it
    // loads with 0.
    return std::tuple{json::field("id", &C::id),
                      json::field("name", &C::name),
                      json::field("icon_path", &C::icon_path),
                      json::field("game_version", &C::game_version),
                      json::field("loader", &C::loader),
                      json::field("loader_version", &C::loader_version),
                      json::field("created_at", &C::created_at),
                      json::defaulted("play_time_seconds", &C::play_time_seconds),
                      json::field("last_played_at", &C::last_played_at)};
  }
};

// The page's view of one instance: its config plus content counts and the folder path.
struct InstanceProfileSummary {
  std::string id;
  std::string name;
  std::optional<std::string> icon_path;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::uint64_t created_at = 0;
  std::uint64_t play_time_seconds = 0;
  std::optional<std::uint64_t> last_played_at;
  std::uint32_t mods_count = 0;
  std::uint32_t resourcepacks_count = 0;
  std::uint32_t shaderpacks_count = 0;
  // Needs 64 bits because a 32-bit byte count ends at 4,294,967,295, just under 4 GiB, which an
  // instance folder can exceed.
  std::uint64_t total_size_bytes = 0;
  std::string directory;

  static constexpr std::string_view json_name = "InstanceProfileSummary";
  static constexpr auto json_fields() {
    using S = InstanceProfileSummary;
    // The shared fields are declared again rather than inherited, so a field added to
    // InstanceConfig does not appear here by itself.
    return std::tuple{json::field("id", &S::id),
                      json::field("name", &S::name),
                      json::field("icon_path", &S::icon_path),
                      json::field("game_version", &S::game_version),
                      json::field("loader", &S::loader),
                      json::field("loader_version", &S::loader_version),
                      json::field("created_at", &S::created_at),
                      json::field("play_time_seconds", &S::play_time_seconds),
                      json::field("last_played_at", &S::last_played_at),
                      json::field("mods_count", &S::mods_count),
                      json::field("resourcepacks_count", &S::resourcepacks_count),
                      json::field("shaderpacks_count", &S::shaderpacks_count),
                      json::field("total_size_bytes", &S::total_size_bytes),
                      json::field("directory", &S::directory)};
  }
};

// Every field is optional: none means the launcher-wide value applies.
struct InstanceSettings {
  // Unset is not the same as 0: a stored 0 counts as an explicit override.
  std::optional<std::uint32_t> ram_mb;
  std::optional<std::string> jvm_args;
  // A present object gets its own defaults: {"xmx": "4G"} still reads with preset "balanced" and
  // use_custom_jvm_args false. The bool members inside it therefore cannot express "not set".
  std::optional<models::java::JavaSettings> java_settings;
  std::optional<std::uint32_t> resolution_width;
  std::optional<std::uint32_t> resolution_height;
  // Has three states: none, true and false. Testing the optional itself only asks whether it is
  // set, so an override of false still tests true; read the value after that.
  std::optional<bool> show_console_on_launch;
  std::optional<bool> close_launcher_on_game_start;
  std::optional<bool> check_game_processes;

  static constexpr std::string_view json_name = "InstanceSettings";
  static constexpr auto json_fields() {
    using I = InstanceSettings;
    return std::tuple{json::field("ram_mb", &I::ram_mb),
                      json::field("jvm_args", &I::jvm_args),
                      json::field("java_settings", &I::java_settings),
                      json::field("resolution_width", &I::resolution_width),
                      json::field("resolution_height", &I::resolution_height),
                      json::field("show_console_on_launch", &I::show_console_on_launch),
                      json::field("close_launcher_on_game_start", &I::close_launcher_on_game_start),
                      json::field("check_game_processes", &I::check_game_processes)};
  }
};

// One content file of an instance as the page sees it: the name without ".disabled".
struct ProfileItemEntry {
  std::string name;
  // Since name has the suffix removed, "a.jar" and "a.jar.disabled" both give the name "a.jar",
  // and this flag is what tells them apart.
  bool enabled = false;

  static constexpr std::string_view json_name = "ProfileItemEntry";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &ProfileItemEntry::name),
                      json::field("enabled", &ProfileItemEntry::enabled)};
  }
};

struct SelectedProfileFile {
  // A plain string, so a missing selection cannot be held as none; the starting value is the empty
  // string.
  std::string id;

  static constexpr std::string_view json_name = "SelectedProfileFile";
  static constexpr auto json_fields() {
    return std::tuple{json::field("id", &SelectedProfileFile::id)};
  }
};

}  // namespace models::profile
