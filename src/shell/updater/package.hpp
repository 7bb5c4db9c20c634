#pragma once
// An update package: a gzip tar of the installed program folder (VERSION at its top, the
// program under bin/). It is unpacked only after its signature is verified.
#include <expected>
#include <filesystem>
#include <string>

#include "infra/unpack_bounds.hpp"

namespace shell::updater {

// What a package may unpack to: the program folder, its program and resources (some dozen MiB,
// a hundred or two with debugging information) in a few dozen files.
inline constexpr infra::unpack::Limits PACKAGE_UNPACK_LIMITS{.max_total_bytes = 2ull << 30,
                                                             .max_entries = 10'000};

// Unpacks the package file into `folder`, an existing empty folder. Only folders and plain files
// are taken, each at a path that stays inside `folder`; any other entry (a link, a device)
// refuses the whole package, and so does one past the bounds above. Files keep only their
// execute bit (0755, else 0644). What a refused package wrote goes with `folder`, which the
// caller removes.
std::expected<void, std::string> unpack_package(const std::filesystem::path& package,
                                                const std::filesystem::path& folder);

}  // namespace shell::updater
