#include "services/game/install/asset_survey.hpp"

#include <algorithm>
#include <utility>

#include "app/path_component.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "platform/heap_tuning.hpp"
#include "services/game/install/object_folders.hpp"
#include "services/game/runtime/downloads.hpp"

namespace services::game::install {

namespace fs = std::filesystem;

AssetSurvey order_objects(version_types::AssetIndexJson index) {
  AssetSurvey survey{std::move(index), {}, {}, {}};
  survey.order.reserve(survey.index.objects.size());
  for (const auto& entry : survey.index.objects) survey.order.push_back(&entry);
  std::stable_sort(survey.order.begin(), survey.order.end(),
                   [](const AssetSurvey::Entry* a, const AssetSurvey::Entry* b) {
                     return a->second.size > b->second.size;
                   });
  return survey;
}

void object_relative_path(std::string_view hash, std::string& out) {
  out.assign(hash.substr(0, 2)).append(1, '/').append(hash);
}

bool is_sha1_hex(std::string_view hash) {
  return hash.size() == 40 &&
         hash.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

std::expected<version_types::AssetIndexJson, std::string> parse_index(std::string_view text) {
  // The index's document is about ten times the size of its text; its heap is made resident
  // before the parse, which otherwise faults it in page by page.
  platform::prefault_heap(text.size() * 10);
  auto index = json::read<version_types::AssetIndexJson>(text);
  // Only the objects stay; the document goes back rather than staying resident all install.
  platform::return_freed_heap();
  return index;
}

std::expected<std::optional<version_types::AssetIndexJson>, std::string> read_stored_index(
    const version_types::AssetIndexRef& index, const fs::path& file) {
  if (!infra::fs_query::anything_at(file)) return std::nullopt;
  constexpr auto kind = infra::file_text::File::asset_index;
  auto read = infra::file_text::read_bytes(file, kind);
  // One larger than any fetched index was not written here: it is fetched again, like a stale one.
  if (!read && read.error() == infra::file_text::too_large(file, kind)) return std::nullopt;
  const std::string bytes = TRY(std::move(read));
  const bool matches =
      !index.sha1 || infra::sha1::hex_equal(infra::sha1::hex_of(bytes), *index.sha1);
  if (!matches || !infra::utf8::is_valid(bytes)) return std::nullopt;
  auto parsed = parse_index(bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

namespace {

// Which of the survey's objects are there now.
void look_at_objects(AssetSurvey& survey, const fs::path& objects) {
  const ObjectFolders folders(objects);
  survey.present.reserve(survey.order.size());
  std::string relative;
  for (const auto* entry : survey.order) {
    const std::string& hash = entry->second.hash;
    // A name that is no SHA-1 sum is not looked up: the phase refuses it when it comes to it.
    const bool named = is_sha1_hex(hash);
    if (named) object_relative_path(hash, relative);
    survey.present.push_back(named && folders.present(relative));
  }
}

// The index fetched in one attempt, accepted exactly as the phase's own fetch would accept it.
std::optional<AssetSurvey> survey_fetched_index(const infra::http::Client& client,
                                                const version_types::AssetIndexRef& index,
                                                const std::atomic<bool>& abandoned) {
  auto text =
      runtime::downloads::download_text_checked(client, index.url, index.sha1, 1, {}, abandoned);
  if (!text) return std::nullopt;
  auto parsed = parse_index(*text);
  if (!parsed) return std::nullopt;
  AssetSurvey survey = order_objects(std::move(*parsed));
  survey.fetched_text = std::move(*text);
  return survey;
}

// The stored index when it can be used, else (given a client) the fetched one; then which
// objects are there, unless the survey is abandoned first.
std::optional<AssetSurvey> take_survey(const version_types::AssetIndexRef& index,
                                       const fs::path& game_root, const infra::http::Client& client,
                                       const std::atomic<bool>& abandoned) {
  if (!app::paths::validate_path_component(index.id)) return std::nullopt;
  const fs::path assets = game_root / "assets";
  // An index that cannot be read is left to the phase, which reports it.
  auto stored = read_stored_index(index, assets / "indexes" / (index.id + ".json"));
  if (!stored) return std::nullopt;
  std::optional<AssetSurvey> survey =
      *stored ? order_objects(std::move(**stored)) : survey_fetched_index(client, index, abandoned);
  if (survey && !abandoned) look_at_objects(*survey, assets / "objects");
  return survey;
}

}  // namespace

AssetSurveyAhead::AssetSurveyAhead(const infra::http::Client& client,
                                   version_types::AssetIndexRef index, fs::path game_root)
    : index_(std::move(index)), game_root_(std::move(game_root)), thread_(1) {
  thread_.spawn([this, &client]() -> std::expected<void, std::string> {
    survey_ = take_survey(index_, game_root_, client, abandoned_);
    return {};
  });
}

AssetSurveyAhead::~AssetSurveyAhead() { abandoned_ = true; }

std::optional<AssetSurvey> AssetSurveyAhead::take() {
  // A survey that failed to run leaves the phase to its own reading.
  if (!thread_.wait()) return std::nullopt;
  return std::move(survey_);
}

}  // namespace services::game::install
