#pragma once
// Whether an installed game version is complete and undamaged: its version JSON, client jar and
// every library and native jar that applies here, each file with a published SHA-1 hashed
// again. It only reports; nothing is downloaded into the game root or repaired.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/version_types/integrity_result.hpp"
#include "services/game/versions/fetcher.hpp"

namespace services::game::integrity {

using version_types::VersionIntegrityCheckResult;

// With a `version_url` the description comes from there (a local JSON is then not read).
std::expected<VersionIntegrityCheckResult, std::string> check_version_files_integrity(
    const versions::Fetcher& fetch, std::string_view version_id,
    const std::optional<std::string>& version_url);

}  // namespace services::game::integrity
