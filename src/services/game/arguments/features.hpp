#pragma once
// The feature flags that argument rules of a version description test, and how a launch sets
// them: everything off, except the quick-play multiplayer trio while joining a server on a version
// that understands quick play.
#include <optional>
#include <string>
#include <string_view>

namespace services::game::arguments {

struct LaunchFeatures {
  bool is_demo_user = false;
  bool has_custom_resolution = false;
  bool has_quick_plays_support = false;
  bool is_quick_play_singleplayer = false;
  bool is_quick_play_multiplayer = false;
  bool is_quick_play_realms = false;
  bool is_quick_play = false;

  bool operator==(const LaunchFeatures&) const = default;
};

// The value a rule's feature key reads; unknown keys read false, and "is_quick_play" is on
// whenever any quick-play kind is.
bool feature_value(const LaunchFeatures& features, std::string_view key);

// The features of a launch that joins `join_address` (absent: no join).
LaunchFeatures launch_features_for(const std::optional<std::string>& join_address,
                                   std::string_view version_id, std::string_view base_version_id);

}  // namespace services::game::arguments
