#pragma once
// Recognising another launcher's kind from a folder the user picked.
#include <filesystem>

#include "services/importers/types.hpp"

namespace services::importers {

// Never fails and never answers auto: a folder with no sign of any launcher is unknown.
ExternalLauncherType autodetect_launcher_type(const std::filesystem::path& path);

}  // namespace services::importers
