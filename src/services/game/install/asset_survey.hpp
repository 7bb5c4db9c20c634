#pragma once
// What the asset phase reads before its first download: the index, the objects in the order
// they are queued, and which of them are already there. An installation takes this survey on
// another thread while its jar and libraries are still coming, so that fetching and parsing the
// index, and checking thousands of objects of a complete version, overlap them. The survey
// writes nothing; the phase stores a fetched index once it runs.
#include <atomic>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/http.hpp"
#include "services/game/runtime/downloads/task_group.hpp"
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
  // The index's text when it was fetched rather than found stored: the phase stores it.
  std::optional<std::string> fetched_text;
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

// A survey taken on a download thread while the installation goes on: from the stored index,
// or else from the index fetched once through the installation's client. Whatever fails leaves
// no survey, and the phase then reads and fetches as it would have, with its own messages.
// The client is borrowed and must outlive the survey.
class AssetSurveyAhead {
 public:
  AssetSurveyAhead(const infra::http::Client& client, version_types::AssetIndexRef index,
                   std::filesystem::path game_root);
  // Left untaken (the installation ended first), the survey's request is given up, so that the
  // end is not held up by it; the thread is still awaited.
  ~AssetSurveyAhead();
  AssetSurveyAhead(const AssetSurveyAhead&) = delete;
  AssetSurveyAhead& operator=(const AssetSurveyAhead&) = delete;

  // Waits for the survey; taken once.
  std::optional<AssetSurvey> take();

 private:
  const version_types::AssetIndexRef index_;
  const std::filesystem::path game_root_;
  std::atomic<bool> abandoned_{false};
  std::optional<AssetSurvey> survey_;
  // Last, so that it is destroyed first: its thread uses everything above.
  runtime::downloads::TaskGroup thread_;
};

}  // namespace services::game::install
