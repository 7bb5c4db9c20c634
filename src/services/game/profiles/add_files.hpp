#pragma once
// Files the user picked, copied unchanged under their own names into a content folder of an
// instance or of a modpack folder (game root / modpacks / id). Nothing is rolled back.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::profiles {

std::expected<void, std::string> add_profile_files(std::string_view id, std::string_view category,
                                                   const std::vector<std::string>& files);

// The modpack id must be one plain folder name.
std::expected<void, std::string> import_modpack_files(std::string_view modpack_id,
                                                      std::string_view category,
                                                      const std::vector<std::string>& files);

}  // namespace services::game::profiles
