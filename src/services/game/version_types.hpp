#pragma once
// The records of the game's own documents (manifest, version description, asset index), of the
// loader metadata services, of the catalogue's answers, and the Forge-family id rules.
#include "services/game/version_types/arguments.hpp"
#include "services/game/version_types/asset_index.hpp"
#include "services/game/version_types/catalogue.hpp"
#include "services/game/version_types/forge_ids.hpp"
#include "services/game/version_types/integrity_result.hpp"
#include "services/game/version_types/library.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/version_types/manifest.hpp"
#include "services/game/version_types/version_detail.hpp"
