#pragma once
// Orderings and labels of loader build texts shared by the Forge and NeoForge catalogues.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/text.hpp"
#include "services/game/version_types/catalogue.hpp"

namespace services::game::versions {

using version_types::LoaderVersionChannel;

// The pieces of the text between any of the separators that are plain unsigned decimal
// numbers, in order; other pieces are skipped.
std::vector<std::uint32_t> numeric_pieces(std::string_view text, std::string_view separators);

// Larger versions first: the numeric pieces (split at ".", "-", "+") decide, a missing piece
// counting as 0; when they tie, the larger text ranks first. `less` means a ranks before b.
std::strong_ordering cmp_dot_version_desc(std::string_view a, std::string_view b);

// Stable sort by cmp_dot_version_desc, then adjacent duplicates dropped.
void dedupe_sort_versions(std::vector<std::string>& versions);

using infra::text::ascii_lower;

// "alpha" when the lower-cased text holds "alpha"; beta for "beta", "snapshot", "-rc" or
// "pre"; otherwise none.
std::optional<LoaderVersionChannel> channel_from_version_string(std::string_view version);

}  // namespace services::game::versions
