/*
 * Builds the command table of the program by passing one table through the registration function
 * of each subsystem. The table is the sole thing they share, and each call adds its names and
 * handlers to it. A new subsystem needs its header included above and its call added to the list,
 * or its commands stay unknown to the table.
 */
#include "commands/registry.hpp"

#include "commands/accounts_commands.hpp"
#include "commands/build_presets_commands.hpp"
#include "commands/core_commands.hpp"
#include "commands/curseforge_commands.hpp"
#include "commands/desktop_extras_commands.hpp"
#include "commands/export_commands.hpp"
#include "commands/importers_commands.hpp"
#include "commands/install_commands.hpp"
#include "commands/java_commands.hpp"
#include "commands/lan_bridge_commands.hpp"
#include "commands/launch_commands.hpp"
#include "commands/modrinth_commands.hpp"
#include "commands/platform_commands.hpp"
#include "commands/profile_backups_commands.hpp"
#include "commands/profile_content_commands.hpp"
#include "commands/profile_tools_commands.hpp"
#include "commands/profiles_commands.hpp"
#include "commands/screenshots_commands.hpp"
#include "commands/settings_commands.hpp"
#include "commands/themes_commands.hpp"
#include "commands/skins_commands.hpp"
#include "commands/versions_commands.hpp"

namespace commands {

// Adds to the table it is given and does not clear it first, so a caller may pass one that already
// holds entries.
void register_all_commands(CommandTable& table) {
  register_core_commands(table);
  register_settings_commands(table);
  register_versions_commands(table);
  register_install_commands(table);
  register_java_commands(table);
  register_profiles_commands(table);
  register_profile_content_commands(table);
  register_build_presets_commands(table);
  register_profile_backups_commands(table);
  register_profile_tools_commands(table);
  register_screenshots_commands(table);
  register_launch_commands(table);
  register_lan_bridge_commands(table);
  register_importers_commands(table);
  register_accounts_commands(table);
  register_modrinth_commands(table);
  register_curseforge_commands(table);
  register_themes_commands(table);
  register_desktop_extras_commands(table);
  register_skins_commands(table);
  register_export_commands(table);
  register_platform_commands(table);
}

// Fills a local table and returns it by value, so the caller owns the result and two calls give
// two separate tables.
CommandTable build_command_table() {
  CommandTable table;
  register_all_commands(table);
  return table;
}

}  // namespace commands
