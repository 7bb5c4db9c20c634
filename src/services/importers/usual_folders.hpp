#pragma once
// Where each other launcher keeps its folder on this system when the user has moved nothing: its
// own folder in the XDG data or configuration folder, one in the home, or the one of its flatpak.
#include <optional>
#include <string>

#include "services/importers/types.hpp"

namespace services::importers {

// The first of the kind's usual folders that its path rules take (a launcher's root that holds
// its instances folder), as text; none for auto and unknown, and where none is found.
std::optional<std::string> default_launcher_path(ExternalLauncherType kind);

}  // namespace services::importers
