#pragma once
// The entry point of the path rules: a launcher kind (auto and unknown are recognised from the
// folder) and the folder the user picked, to the launcher's root and instances folder. Without a
// folder, a kind's usual folder on this system is taken where it has one.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/importers/types.hpp"

namespace services::importers {

std::expected<NormalizedLauncherPath, std::string> normalize_launcher_path(
    ExternalLauncherType kind, std::optional<std::string_view> path);

}  // namespace services::importers
