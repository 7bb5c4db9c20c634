#pragma once
// Importing a version JSON (and optionally its client jar) that the user picked on disk.
#include <expected>
#include <optional>
#include <string>

namespace services::game::install {

// Copies the JSON to versions/{id}/{id}.json, marks the folder custom, and copies the jar to
// the game root as {id}.jar. The id is the JSON file's name without its extension, trimmed.
// Steps done before a failing one stay done. The id is held for install across the writes.
std::expected<std::string, std::string> import_custom_version(
    const std::string& json_path, const std::optional<std::string>& jar_path);

}  // namespace services::game::install
