#pragma once
// The asset phase of an installation: the asset index, then every missing object, at most 12
// downloads at a time.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/http.hpp"
#include "services/game/install/asset_survey.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::install {

inline constexpr std::size_t ASSET_PARALLELISM = 12;

// A present index that parses and matches its SHA-1 is used without a request; present objects
// count their size without a request. Progress continues from `already_counted` towards
// `total`. A survey taken ahead replaces the phase's own reading of the index and the objects.
std::expected<void, std::string> download_assets(const infra::http::Client& client,
                                                 const version_types::AssetIndexRef& index,
                                                 const std::filesystem::path& game_root,
                                                 app::EventSink& app, std::string_view version_id,
                                                 std::uint64_t total, std::uint64_t already_counted,
                                                 std::optional<AssetSurvey> surveyed = {});

}  // namespace services::game::install
