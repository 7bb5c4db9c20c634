#pragma once
// Listing the instances another launcher keeps in its instances folder, for the user to choose
// one to import. Only reads.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/importers/types.hpp"

namespace services::importers {

using ImportableList = std::expected<std::vector<ImportableInstance>, std::string>;

// Resolves the folder by the path rules and scans it with the scanner of the kind found;
// sorted by display name (Unicode lower case), equal names in listing order.
ImportableList list_importable_instances(ExternalLauncherType kind,
                                         std::optional<std::string_view> base_path);

// Folders holding "instance.cfg" or "mmc-pack.json"; icons may also come from root/icons.
ImportableList scan_multimc_like_instances(ExternalLauncherType kind,
                                           const std::filesystem::path& root,
                                           const std::filesystem::path& instances);

// Folders holding game content or any known metadata file.
ImportableList scan_generic_instances(ExternalLauncherType kind,
                                      const std::filesystem::path& instances);

}  // namespace services::importers
