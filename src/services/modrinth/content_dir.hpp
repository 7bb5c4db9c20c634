#pragma once
// The folder that takes Modrinth content of one project type.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::modrinth {

// <instance folder or game root>/<folder of the category>; creates nothing.
std::expected<std::filesystem::path, std::string> modrinth_content_dir(
    std::string_view category, const std::optional<std::string>& profile_id);

}  // namespace services::modrinth
