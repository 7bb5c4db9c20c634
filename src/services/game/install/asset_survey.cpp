#include "services/game/install/asset_survey.hpp"

#include <algorithm>
#include <utility>

#include "app/path_component.hpp"
#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "platform/heap_tuning.hpp"
#include "services/game/install/object_folders.hpp"

namespace services::game::install {

namespace fs = std::filesystem;

AssetSurvey order_objects(version_types::AssetIndexJson index) {
  AssetSurvey survey{std::move(index), {}, {}};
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
  return json::read<version_types::AssetIndexJson>(text);
}

std::expected<std::optional<version_types::AssetIndexJson>, std::string> read_stored_index(
    const version_types::AssetIndexRef& index, const fs::path& file) {
  if (!infra::fs_query::anything_at(file)) return std::nullopt;
  auto bytes = infra::file_text::read_bytes(file);
  if (!bytes) return std::unexpected(bytes.error());
  const bool matches =
      !index.sha1 || infra::sha1::hex_equal(infra::sha1::hex_of(*bytes), *index.sha1);
  if (!matches || !infra::utf8::is_valid(*bytes)) return std::nullopt;
  auto parsed = parse_index(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<AssetSurvey> survey_stored_assets(const version_types::AssetIndexRef& index,
                                                const fs::path& game_root) {
  if (!app::paths::validate_path_component(index.id)) return std::nullopt;
  const fs::path assets = game_root / "assets";
  auto stored = read_stored_index(index, assets / "indexes" / (index.id + ".json"));
  if (!stored || !*stored) return std::nullopt;
  AssetSurvey survey = order_objects(std::move(**stored));
  const ObjectFolders folders(assets / "objects");
  survey.present.reserve(survey.order.size());
  std::string relative;
  for (const auto* entry : survey.order) {
    const std::string& hash = entry->second.hash;
    // A name that is no SHA-1 sum is not looked up: the phase refuses it when it comes to it.
    const bool named = is_sha1_hex(hash);
    if (named) object_relative_path(hash, relative);
    survey.present.push_back(named && folders.present(relative));
  }
  return survey;
}

}  // namespace services::game::install
