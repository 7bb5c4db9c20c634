#pragma once
// Saving one file that Modrinth hands out into a content folder of an instance or of the game
// root, and the content folder a Modrinth project type belongs in.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services::modrinth::download {

// "mod"/"mods" → "mods", "resourcepack"/"resourcepacks" → "resourcepacks",
// "shader"/"shaderpack"/"shaderpacks" → "shaderpacks"; exact and case-sensitive.
std::expected<std::string, std::string> modrinth_content_subdir(std::string_view category);

// The instance's folder, or the game root when no instance is named.
std::expected<std::filesystem::path, std::string> content_base_dir(
    const std::optional<std::string>& profile_id);

// Fetches `url` whole (no Modrinth user agent: it is not an API request), checks it against
// `expected_sha1` when given, and puts it at <base>/<category folder>/<file_name> through a
// temporary file. `file_name` must be one plain path component.
std::expected<void, std::string> save_modrinth_file(const std::optional<std::string>& profile_id,
                                                    const std::optional<std::string>& expected_sha1,
                                                    const std::string& url,
                                                    std::string_view file_name,
                                                    std::string_view category);

// "SHA1 не совпал для {name} (ожидалось {expected}, получено {actual})" when the digest of
// `bytes` differs from `expected` (any ASCII case; the empty text never matches).
std::expected<void, std::string> check_sha1(std::string_view bytes, std::string_view expected,
                                            std::string_view name);
// The same for a digest already computed: "{label} не совпал для {name} (…)".
std::expected<void, std::string> check_digest(std::string_view label, std::string_view actual,
                                              std::string_view expected, std::string_view name);

}  // namespace services::modrinth::download
