#pragma once
// The Fabric or Quilt loader profiles installed for one game version, as the version screen
// shows and removes them.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/versions/loader_profiles.hpp"

namespace services::game::version_remove {

using versions::LoaderKind;

struct LoaderProfileEntry {
  std::string folder;          // the folder under versions
  std::string loader_version;  // the profile id without its prefix and "-<game id>"

  bool operator==(const LoaderProfileEntry&) const = default;
};

// Profiles whose id has the kind's prefix and whose parent is exactly the game id, largest
// loader version (as bytes) first. A damaged profile.json is reported on standard error and
// skipped; it never fails the listing.
std::expected<std::vector<LoaderProfileEntry>, std::string> find_mod_loader_profiles(
    std::string_view game_id, LoaderKind kind);

// Removes the folder of each profile that find_mod_loader_profiles listed; the first failure
// stops.
std::expected<void, std::string> remove_mod_loader_profiles(
    const std::vector<LoaderProfileEntry>& profiles);

// Before a Fabric install: removes every folder named "fabric-loader-…-<game id>" and every
// folder whose profile is a Fabric profile of the game id. Quilt profiles stay, and so does the
// folder named `keep` (the profile just written), and a profile that an installation or a game
// holds; a hold that fails otherwise fails the sweep.
std::expected<void, std::string> remove_fabric_profiles_for_game_version(
    std::string_view game_id, std::string_view keep = {});

}  // namespace services::game::version_remove
