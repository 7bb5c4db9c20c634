#pragma once
// Which Modrinth version each file of a content folder is (by SHA-1) and which version of the
// same project is the newest that fits the instance, turned into update offers and
// incompatible items.
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "infra/http.hpp"
#include "services/modrinth/installed.hpp"
#include "services/modrinth/types.hpp"
#include "services/modrinth/version_files.hpp"

namespace services::modrinth::updates {

// Display name → whether the file is on (its name does not end in ".disabled").
using EnabledMap = std::map<std::string, bool, std::less<>>;
// SHA-1 → the version Modrinth answered for it.
using VersionMap = version_files::VersionsByHash;

struct FolderSnapshot {
  installed::InstalledIndex index;
  EnabledMap enabled;
  VersionMap current;  // the version holding exactly this file
  VersionMap latest;   // the newest fitting version of the same project
};

enum class ListingErrors {
  fail,  // "Ошибка чтения папки …" / "Ошибка чтения записи в …"
  stop_quietly,  // what was listed so far (nothing when the folder cannot be opened)
};

// Calls `visit` (path, file name) for every regular file with a UTF-8 name directly in the
// folder; the first failure of `visit` ends the walk with that failure.
std::expected<void, std::string> for_each_content_file(
    const std::filesystem::path& folder, ListingErrors errors,
    const std::function<std::expected<void, std::string>(const std::filesystem::path&,
                                                         const std::string&)>& visit);

// The enabled map of the folder's regular files with UTF-8 names.
std::expected<EnabledMap, std::string> list_enabled_map(const std::filesystem::path& folder,
                                                        ListingErrors errors);

std::expected<FolderSnapshot, std::string> collect_modrinth_version_maps(
    const std::filesystem::path& folder, std::string_view category, std::string_view game_version,
    std::string_view loader);

std::vector<types::ProfileContentUpdate> build_updates_for_batch(
    const installed::InstalledIndex& index, const EnabledMap& enabled, const VersionMap& current,
    const VersionMap& latest);

std::vector<types::ProfileIncompatibleContent> build_incompatible_for_batch(
    const installed::InstalledIndex& index, const EnabledMap& enabled, const VersionMap& current,
    const VersionMap& latest);

// The name, else the version label (both trimmed), else the project id.
std::string version_display_title(const types::ModrinthVersion& version);

// The map's value for the display name; true when it has none.
bool enabled_or_true(const EnabledMap& enabled, std::string_view name);

}  // namespace services::modrinth::updates
