#pragma once
// The tray and the login item as the settings services see them, wired to the shell.
#include "commands/context.hpp"
#include "services/game/settings/change.hpp"

namespace commands {

services::game::settings::DesktopSync desktop_sync(const Context& context);

}  // namespace commands
