#pragma once
// Unpacking a natives jar (a ZIP of platform libraries) into a folder. META-INF/, every entry
// whose name would leave the folder and every entry that is neither a file nor a folder (a link,
// a device) are skipped; stored permission bits are not applied.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/unpack_bounds.hpp"

namespace services::game::runtime::downloads {

// What one natives jar may unpack to: a few platform libraries, some MiB in a few dozen files
// and folders.
inline constexpr infra::unpack::Limits NATIVES_UNPACK_LIMITS{.max_total_bytes = 256ull << 20,
                                                             .max_entries = 10'000};

// Blocks for the whole extraction. The first failure (an entry that cannot be written, a jar
// past the bounds above) ends it; the entries written before it stay, and nothing of the entry
// that failed is left.
std::expected<void, std::string> extract_natives_jar(const std::filesystem::path& jar,
                                                     const std::filesystem::path& destination);

}  // namespace services::game::runtime::downloads
