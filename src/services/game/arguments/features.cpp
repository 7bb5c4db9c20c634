/*
 * Decides which launch features are on and answers rule lookups by name. launch_features_for
 * builds the set, and feature_value reads it.
 */
#include "services/game/arguments/features.hpp"

#include "services/game/arguments/game_lists.hpp"

namespace services::game::arguments {

bool feature_value(const LaunchFeatures& f, std::string_view key) {
  if (key == "is_demo_user") return f.is_demo_user;
  if (key == "has_custom_resolution") return f.has_custom_resolution;
  if (key == "has_quick_plays_support") return f.has_quick_plays_support;
  if (key == "is_quick_play_singleplayer") return f.is_quick_play_singleplayer;
  if (key == "is_quick_play_multiplayer") return f.is_quick_play_multiplayer;
  if (key == "is_quick_play_realms") return f.is_quick_play_realms;
  // Derived from the three kinds as well as its own flag, so setting only is_quick_play_realms
  // already makes it true.
  if (key == "is_quick_play")
    return f.is_quick_play_singleplayer || f.is_quick_play_multiplayer || f.is_quick_play_realms ||
           f.is_quick_play;
  return false;
}

LaunchFeatures launch_features_for(const std::optional<std::string>& join_address,
                                   std::string_view version_id, std::string_view base_version_id) {
  LaunchFeatures features;
  // Joining on 1.19 leaves everything off, because quick play needs 1.20; the server is then
  // passed through --server and --port alone.
  if (join_address && version_supports_quick_play_multiplayer(version_id, base_version_id)) {
    features.has_quick_plays_support = true;
    features.is_quick_play_multiplayer = true;
    features.is_quick_play = true;
  }
  return features;
}

}  // namespace services::game::arguments
