#pragma once
// The two checks of one content folder that the page asks for: which files have a newer fitting
// version, and which do not fit the instance. Modrinth, CurseForge and (for mods) the jar's own
// declared range are combined; a failing service is noted on stderr and left out.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "models/profile.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth::updates {

// The instance's config.json (or its backup); "config.json сборки не найден" when neither is there.
std::expected<models::profile::InstanceConfig, std::string> load_profile_config(
    std::string_view profile_id);

// Sorted by title, byte-wise.
std::expected<std::vector<types::ProfileContentUpdate>, std::string> check_profile_content_updates(
    std::string_view profile_id, std::string_view category);

std::expected<std::vector<types::ProfileIncompatibleContent>, std::string>
check_profile_incompatible_content(std::string_view profile_id, std::string_view category);

}  // namespace services::modrinth::updates
