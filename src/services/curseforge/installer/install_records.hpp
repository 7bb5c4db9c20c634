/*
 * Carries the installer's result and progress as plain records. Each json_fields ties the members
 * to the keys the page reads, and the failed mods are written as a nested list inside the result.
 * Progress reports have no such table because emit_progress copies them into an event payload.
 */
#pragma once
// The outcome of one CurseForge modpack install as the page receives it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace services::curseforge::installer {

struct FailedMod {
  std::uint32_t project_id = 0;
  std::uint32_t file_id = 0;
  // None is possible because a mod can fail before CurseForge has told its file name, as when the
  // metadata request itself fails.
  std::optional<std::string> file_name;
  std::string reason;

  static constexpr std::string_view json_name = "FailedMod";
  static constexpr auto json_fields() {
    // The key strings are the contract with the page: a member can be renamed freely, but a
    // changed key loses its value there.
    return std::tuple{json::field("projectId", &FailedMod::project_id),
                      json::field("fileId", &FailedMod::file_id),
                      json::field("fileName", &FailedMod::file_name),
                      json::field("reason", &FailedMod::reason)};
  }
};

// Also returned when some mods failed; an install that stopped midway gives an error string
// instead.
struct InstallationResult {
  std::string name;
  std::string minecraft_version;
  std::string loader;
  std::optional<std::string> loader_version;
  std::optional<std::string> loader_id;
  std::uint32_t mods_downloaded = 0;
  // Counts the manifest's required files only, whether or not they were downloaded.
  std::uint32_t mods_total = 0;
  std::vector<FailedMod> failed_mods;
  std::string instance_dir;
  // True exactly when `failed_mods` is empty.
  bool success = false;

  static constexpr std::string_view json_name = "InstallationResult";
  static constexpr auto json_fields() {
    return std::tuple{json::field("name", &InstallationResult::name),
                      json::field("minecraftVersion", &InstallationResult::minecraft_version),
                      json::field("loader", &InstallationResult::loader),
                      json::field("loaderVersion", &InstallationResult::loader_version),
                      json::field("loaderId", &InstallationResult::loader_id),
                      json::field("modsDownloaded", &InstallationResult::mods_downloaded),
                      json::field("modsTotal", &InstallationResult::mods_total),
                      json::field("failedMods", &InstallationResult::failed_mods),
                      json::field("instanceDir", &InstallationResult::instance_dir),
                      json::field("success", &InstallationResult::success)};
  }
};

// One progress report of the installer; every one becomes a "curseforge-install-progress" event
// with all four values.
struct InstallProgress {
  // The core sends "start", "overrides" and "done"; both counts are 0 while there is nothing to
  // count.
  std::string phase;
  std::string message;
  std::uint32_t current = 0;
  std::uint32_t total = 0;
};

}  // namespace services::curseforge::installer
