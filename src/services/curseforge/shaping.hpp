#pragma once
// Reshaping the proxy's records into what the browser shows, shared by the search, the project
// page, the file list and the categories.
#include <optional>
#include <string>
#include <vector>

#include "services/curseforge/api_records.hpp"
#include "services/curseforge/results.hpp"

namespace services::curseforge {

// The logo's "thumbnailUrl" when not null (even empty), else its "url"; none without a logo.
using models::curseforge::thumbnail_of;
// The first author's name as sent; "Unknown" when there is none.
std::string author_of(const std::vector<CfAuthor>& authors);
CurseforgeCategoryHit category_hit_of(CfCategory& category);
// "url", else "thumbnailUrl", trimmed; none when neither is set or the chosen one is blank.
std::optional<CurseforgeScreenshot> screenshot_of(const CfScreenshot& shot);
// The parameters joined with "&".
std::string join_query(const std::vector<std::string>& parameters);

}  // namespace services::curseforge
