#pragma once
// A title, an icon and a source for every file of one content folder of an instance: from the
// cache when a service identified the same content before, else from Modrinth, CurseForge or
// the file itself. Lookups that fail never fail the answer; the results go back to the cache.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "services/modrinth/types.hpp"

namespace services::modrinth::content_metadata {

// Sorted by filename, byte-wise.
std::expected<std::vector<types::ProfileItemMetadata>, std::string> resolve_profile_item_metadata(
    std::string_view profile_id, std::string_view category);

}  // namespace services::modrinth::content_metadata
