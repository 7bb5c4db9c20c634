#pragma once
// What of one catalogue entry (a loader name and an item id) is installed, and removing its
// game files, its loader installation or both. Also clears the old Fabric profiles of a game
// version before a new one is installed.
#include "services/game/version_remove/details.hpp"
#include "services/game/version_remove/entry_ids.hpp"
#include "services/game/version_remove/installed_profiles.hpp"
#include "services/game/version_remove/removal.hpp"
