#pragma once
// Unpacking a natives jar (a ZIP of platform libraries) into a folder. META-INF/ and every entry
// whose name would leave the folder are skipped; stored permission bits are not applied.
#include <expected>
#include <filesystem>
#include <string>

namespace services::game::runtime::downloads {

// Blocks for the whole extraction; the first failure ends it and leaves what was written.
std::expected<void, std::string> extract_natives_jar(const std::filesystem::path& jar,
                                                     const std::filesystem::path& destination);

}  // namespace services::game::runtime::downloads
