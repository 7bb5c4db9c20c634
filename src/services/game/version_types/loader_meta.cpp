/*
 * Serializes a loader profile record into the text of its profile document.
 */
#include "services/game/version_types/loader_meta.hpp"

namespace services::game::version_types {

std::string write_fabric_profile(const FabricProfile& profile) {
  return json::write_compact(profile);
}

}  // namespace services::game::version_types
