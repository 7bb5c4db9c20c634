#pragma once
// The download engine's bounds by kind are those of the one table of HTTP bodies.
#include "infra/body_bounds.hpp"

namespace services::game::runtime::downloads {

using infra::body_bounds::declared_body_bound;
using infra::body_bounds::MAX_CONTENT_FILE_BYTES;
using infra::body_bounds::MAX_FORGE_INSTALLER_BYTES;
using infra::body_bounds::MAX_GAME_FILE_BYTES;
using infra::body_bounds::MAX_ICON_BYTES;
using infra::body_bounds::MAX_MODPACK_ARCHIVE_BYTES;
using infra::body_bounds::MAX_TEXT_BYTES;
using infra::body_bounds::too_large_message;

}  // namespace services::game::runtime::downloads
