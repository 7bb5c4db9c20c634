#pragma once
// The launcher settings and Java settings services, in one include.
#include "services/game/settings/change.hpp"
#include "services/game/settings/effective.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/java.hpp"
#include "services/game/settings/store.hpp"
