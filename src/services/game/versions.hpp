#pragma once
// The version catalogue and the installed versions, in one include.
#include "services/game/versions/fetcher.hpp"
#include "services/game/versions/forge_catalogue.hpp"
#include "services/game/versions/game_versions.hpp"
#include "services/game/versions/install_state.hpp"
#include "services/game/versions/installed_versions.hpp"
#include "services/game/versions/loader_builds.hpp"
#include "services/game/versions/loader_profiles.hpp"
#include "services/game/versions/manifest.hpp"
#include "services/game/versions/neoforge_catalogue.hpp"
#include "services/game/versions/neoforge_versions.hpp"
#include "services/game/versions/version_order.hpp"
