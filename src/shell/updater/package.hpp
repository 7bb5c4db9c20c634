#pragma once
// An update package: a gzip tar of the installed program folder (VERSION at its top, the
// program under bin/). It is unpacked only after its signature is verified.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace shell::updater {

// Unpacks the package held in memory into `folder`, an existing empty folder. Only folders and
// plain files are taken, each at a path that stays inside `folder`; any other entry (a link, a
// device) refuses the whole package. Files keep only their execute bit (0755, else 0644).
std::expected<void, std::string> unpack_package(std::string_view bytes,
                                                const std::filesystem::path& folder);

}  // namespace shell::updater
