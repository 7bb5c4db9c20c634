/*
 * Copies manifest entries into the summaries meant for the web interface and gives loader channels
 * their JSON names.
 */
#include "services/game/version_types/catalogue.hpp"

namespace services::game::version_types {

VersionSummary to_version_summary(const ManifestVersion& entry) {
  // Filled by position: all four members are strings, so reordering VersionSummary would still
  // compile and mix up the values.
  return {entry.id, entry.type, entry.url, entry.releaseTime};
}

}  // namespace services::game::version_types

namespace json {

Document Codec<services::game::version_types::LoaderVersionChannel>::write(
    services::game::version_types::LoaderVersionChannel channel) {
  using services::game::version_types::LoaderVersionChannel;
  switch (channel) {
    case LoaderVersionChannel::stable:
      return "stable";
    case LoaderVersionChannel::beta:
      return "beta";
    case LoaderVersionChannel::alpha:
      return "alpha";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return nullptr;
}

}  // namespace json
