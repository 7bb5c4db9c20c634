#pragma once
// The first half of a launch: folders, the merged version description, client jar, libraries,
// classpath, LWJGL fallback, game folder and natives — everything the game needs on disk.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/event_sink.hpp"
#include "infra/file_lock.hpp"
#include "services/game/arguments/features.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::launcher::launch {

struct LaunchRequest {
  std::string version_id;
  std::optional<std::string> version_url;     // always fetched when given
  std::optional<std::string> server_address;  // trimmed; blank means no join
};

struct PreparedLaunch {
  std::filesystem::path game_root;
  std::filesystem::path libraries_dir;
  std::filesystem::path versions_dir;
  std::optional<std::string> instance_id;  // the selected instance
  std::filesystem::path game_dir;          // its folder, else the game root
  version_types::VersionDetail detail;     // merged with its parent
  std::string base_id;                     // `inheritsFrom`, else the launched id
  bool fabric_profile = false;
  bool forge = false;
  std::filesystem::path client_jar;
  std::optional<std::string> join_address;
  arguments::LaunchFeatures features;
  std::vector<std::filesystem::path> classpath;
  std::string classpath_text;
  std::filesystem::path natives_dir;
  std::filesystem::path assets_dir;
  std::filesystem::path game_assets_dir;        // where an old game reads assets by name
  std::optional<std::string> logging_argument;  // names the client logging configuration
  // The launched version and the one it inherits from, held against a removal until the game
  // ends.
  std::vector<version_remove::VersionHold> holds;
};

// Runs the preparation steps in order; the first failure ends it with its message (files
// written before stay). A wait for a removal of the versions goes under `wait`.
std::expected<PreparedLaunch, std::string> prepare_launch(app::EventSink& app,
                                                          const LaunchRequest& request,
                                                          const infra::file_lock::WaitWatch& wait);

}  // namespace services::game::launcher::launch
