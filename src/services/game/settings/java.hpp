#pragma once
// The Java settings at both levels: launcher-wide java-settings.json (with the legacy file of
// older releases as a fallback) and the `java_settings` key of an instance's settings.json.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "models/java.hpp"

namespace services::game::settings {

using models::java::JavaSettings;

// The launcher file; else the legacy record, copied over to the launcher file; else defaults.
JavaSettings load_java_settings();
std::expected<void, std::string> save_java_settings(const JavaSettings& java);
std::expected<void, std::string> set_java_settings(const JavaSettings& java);

// The instance's own record when its settings.json has one, else the launcher-wide record.
JavaSettings get_profile_java_settings(std::string_view id);
// Stores the record as `java_settings` of the instance's settings.json, other keys kept.
std::expected<void, std::string> set_profile_java_settings(std::string_view id,
                                                           const JavaSettings& java);

std::optional<JavaSettings> load_java_settings_from_path(const std::filesystem::path& path);
std::expected<void, std::string> save_java_settings_to_path(const std::filesystem::path& path,
                                                            const JavaSettings& java);

// Where older releases kept the launcher-wide record; read, never changed.
std::optional<std::filesystem::path> legacy_java_settings_path();

}  // namespace services::game::settings
