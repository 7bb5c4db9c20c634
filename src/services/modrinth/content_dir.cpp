/*
 * Joins the base folder for the profile with the subfolder for the category; whichever lookup
 * fails first ends the call with its error.
 */
#include "services/modrinth/content_dir.hpp"

#include "infra/try.hpp"
#include "services/modrinth/download/modrinth_file.hpp"

namespace services::modrinth {

std::expected<std::filesystem::path, std::string> modrinth_content_dir(
    std::string_view category, const std::optional<std::string>& profile_id) {
  const auto base = TRY(download::content_base_dir(profile_id));
  return base / TRY(download::modrinth_content_subdir(category));
}

}  // namespace services::modrinth
