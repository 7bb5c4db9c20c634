#pragma once
// Saving one file that Modrinth hands out into a content folder of an instance or of the game
// root, and the content folder a Modrinth project type belongs in.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"

namespace services::modrinth::download {

// "mod"/"mods" → "mods", "resourcepack"/"resourcepacks" → "resourcepacks",
// "shader"/"shaderpack"/"shaderpacks" → "shaderpacks"; exact and case-sensitive.
std::expected<std::string, std::string> modrinth_content_subdir(std::string_view category);

// The instance's folder, or the game root when no instance is named.
std::expected<std::filesystem::path, std::string> content_base_dir(
    const std::optional<std::string>& profile_id);

// Streams `url` (no Modrinth user agent: it is not an API request) to
// <base>/<category folder>/<file_name> through a temporary file, refused past the bound of a
// content file and checked against `expected_sha1` when given. `file_name` must be one plain
// path component.
std::expected<void, std::string> save_modrinth_file(const std::optional<std::string>& profile_id,
                                                    const std::optional<std::string>& expected_sha1,
                                                    const std::string& url,
                                                    std::string_view file_name,
                                                    std::string_view category);

// The same for one file the user picked, with the instance held as its writer meanwhile
// (game::profiles::hold_for_content).
std::expected<void, std::string> download_modrinth_file(
    app::EventSink& events, const std::optional<std::string>& profile_id, const std::string& url,
    std::string_view file_name, std::string_view category);

}  // namespace services::modrinth::download
