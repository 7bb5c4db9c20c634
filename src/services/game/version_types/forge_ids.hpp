#pragma once
// Version-id rules of the Forge family: splitting "<game>-forge-<build>" and
// "<game>-neoforge-<build>", and telling whether a version belongs to the family at all.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/library.hpp"

namespace services::game::version_types {

struct LoaderIdParts {
  std::string mc_version;
  std::string build;

  bool operator==(const LoaderIdParts&) const = default;
};

// "1.20.1-forge-47.2.0" -> {1.20.1, 47.2.0}; none without "-forge-" or with an empty part. An id
// holding "-neoforge-" is a NeoForge id: callers pick the parser.
std::optional<LoaderIdParts> parse_forge_id(std::string_view id);
std::optional<LoaderIdParts> parse_neoforge_id(std::string_view id);

// True when the id, the main class or a library name (compared without case) marks Forge.
bool is_forge_profile(std::string_view id, std::string_view main_class,
                      const std::vector<Library>& libraries);

}  // namespace services::game::version_types
