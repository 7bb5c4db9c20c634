#pragma once
// Saving a Modrinth version together with the versions it requires, leaving out what the
// content folder already holds.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/event_sink.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth {

struct WithDependenciesRequest {
  std::string category;  // a Modrinth project type
  std::string version_id;
  std::string game_version;
  std::string loader;
  std::optional<std::string> profile_id;
};

// Every target, with `skipped` set for those already installed; the others are saved in order,
// dependencies first. Two to be saved whose names the folder's disk takes for one (letter case
// on FAT or exFAT) refuse the call, naming both, before any is fetched. The first failure ends
// it and leaves what was saved. The instance is held as their writer meanwhile
// (game::profiles::hold_for_content).
std::expected<std::vector<types::ModrinthDownloadTarget>, std::string>
download_modrinth_with_dependencies(app::EventSink& events, const WithDependenciesRequest& request);

}  // namespace services::modrinth
