/*
 * Small stateless conversions from proxy records to display values, plus the joining of query
 * parameters.
 */
#include "services/curseforge/shaping.hpp"

#include <utility>

#include "infra/text.hpp"

namespace services::curseforge {

std::string author_of(const std::vector<CfAuthor>& authors) {
  return authors.empty() ? std::string("Unknown") : authors.front().name;
}

// Moves the strings out, so the caller's category must not be read for them afterwards.
CurseforgeCategoryHit category_hit_of(CfCategory& category) {
  return CurseforgeCategoryHit{.id = category.id,
                               .name = std::move(category.name),
                               .slug = std::move(category.slug),
                               .icon_url = std::move(category.icon_url)};
}

std::optional<CurseforgeScreenshot> screenshot_of(const CfScreenshot& shot) {
  // Only a missing url falls back to the thumbnail: a blank url is still chosen and then yields no
  // screenshot.
  const std::optional<std::string>& chosen = shot.url ? shot.url : shot.thumbnail_url;
  if (!chosen) return std::nullopt;
  const std::string_view link = infra::text::trim(*chosen);
  if (link.empty()) return std::nullopt;
  return CurseforgeScreenshot{.url = std::string(link), .title = shot.title};
}

std::string join_query(const std::vector<std::string>& parameters) {
  std::string joined;
  for (const auto& parameter : parameters) {
    // No separator goes before the first text.
    if (!joined.empty()) joined += '&';
    joined += parameter;
  }
  return joined;
}

}  // namespace services::curseforge
