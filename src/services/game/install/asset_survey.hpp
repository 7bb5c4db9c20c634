#pragma once
// What the asset phase reads before its first download: the index, the objects in the order
// they are queued, and which of them are already there. An installation can take this survey
// on another thread while its jar and libraries are still coming, so that checking thousands of
// objects of a complete version overlaps them; the survey writes and fetches nothing.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/asset_index.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::install {

struct AssetSurvey {
  using Entry = decltype(version_types::AssetIndexJson::objects)::value_type;

  version_types::AssetIndexJson index;
  // Every object of `index`, the largest first, so that the last downloads to finish are small
  // ones rather than one large file on one connection. Moving the survey keeps these valid: the
  // map's nodes move with it.
  std::vector<const Entry*> order;
  // Whether each object of `order` was there when surveyed; empty when nobody looked ahead, and
  // the phase then looks at each object as it comes to it.
  std::vector<bool> present;
};

// The index's objects ordered for queueing, none of them looked at yet.
AssetSurvey order_objects(version_types::AssetIndexJson index);

// Where an object lies under the objects folder, "xx/hash", written into `out`.
void object_relative_path(std::string_view hash, std::string& out);

// Object names are SHA-1 sums; anything else is refused before a request is made.
bool is_sha1_hex(std::string_view hash);

// The index parsed from its text.
std::expected<version_types::AssetIndexJson, std::string> parse_index(std::string_view text);

// The index stored at `file`, when it is UTF-8 text that matches the reference's SHA-1 (if it
// has one) and parses; none otherwise. A read failure is the error.
std::expected<std::optional<version_types::AssetIndexJson>, std::string> read_stored_index(
    const version_types::AssetIndexRef& index, const std::filesystem::path& file);

// The whole survey of an installation under `game_root` whose index is already stored; none
// when it is not (or cannot be read), and the phase then does its own reading.
std::optional<AssetSurvey> survey_stored_assets(const version_types::AssetIndexRef& index,
                                                const std::filesystem::path& game_root);

}  // namespace services::game::install
