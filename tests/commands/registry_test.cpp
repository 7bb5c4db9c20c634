/*
 * Checks the full command table against a list written by hand, in both directions. One loop goes
 * from the list to the table and finds lost commands and changed kinds; the other goes from the
 * table to the list and finds commands the list does not know. A comparison of the two sizes
 * closes the gap that repeated names would leave. Adding, removing or moving a command to another
 * kind therefore means editing the list here as well.
 */
#include "commands/registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

using commands::Kind;

// One row of the list: the name the page calls and the kind the command has to be registered with.
// It is a plain aggregate, so the rows can be written as braced pairs and the whole array built at
// compile time.
struct Expected {
  // A view is enough because the rows are built from string literals, which live as long as the
  // program; nothing is copied or freed.
  std::string_view name;
  // Part of the contract, not a detail: it decides how a call is run. The two commands that
  // rewrite the launcher settings, `set_settings` and `reset_settings_to_default`, are the ones
  // listed as `in_order`, while work that could hold up the window is listed as `async`.
  Kind kind;
};

// Every command the page may call, with its kind, written out here rather than taken from the
// registry, so that a lost registration or a changed kind fails the test.
constexpr std::array<Expected, 177> all_commands{{
    {"take_pending_mrpack_open", Kind::sync},
    {"take_pending_profile_launch", Kind::sync},
    {"get_launcher_logs", Kind::sync},
    {"get_launcher_logs_file", Kind::sync},
    {"get_launcher_cache_size", Kind::sync},
    {"clear_launcher_cache", Kind::sync},
    {"get_settings", Kind::sync},
    {"set_settings", Kind::in_order},
    {"get_effective_settings", Kind::sync},
    {"reset_settings_to_default", Kind::in_order},
    {"get_system_memory_gb", Kind::sync},
    {"get_java_settings", Kind::sync},
    {"set_java_settings", Kind::sync},
    {"get_profile_java_settings", Kind::sync},
    {"set_profile_java_settings", Kind::sync},
    {"cancel_download", Kind::sync},
    {"reset_download_cancel", Kind::sync},
    {"check_version_files_integrity", Kind::async},
    {"fetch_all_versions", Kind::async},
    {"fetch_versions_for_loader", Kind::async},
    {"fetch_vanilla_releases", Kind::async},
    {"fetch_fabric_loaders", Kind::async},
    {"fetch_quilt_loaders", Kind::async},
    {"fetch_forge_versions", Kind::async},
    {"fetch_forge_builds_for_game", Kind::async},
    {"fetch_neoforge_versions", Kind::async},
    {"fetch_neoforge_builds_for_game", Kind::async},
    {"import_custom_version", Kind::sync},
    {"get_game_root_dir", Kind::sync},
    {"list_installed_versions", Kind::sync},
    {"list_unfinished_versions", Kind::sync},
    {"get_installed_fabric_profile_id", Kind::sync},
    {"get_installed_quilt_profile_id", Kind::sync},
    {"list_installed_fabric_game_versions", Kind::sync},
    {"list_installed_quilt_game_versions", Kind::sync},
    {"install_version", Kind::async},
    {"install_local_version", Kind::async},
    {"install_fabric", Kind::async},
    {"install_quilt", Kind::async},
    {"install_forge", Kind::async},
    {"install_neoforge", Kind::async},
    {"get_version_install_details", Kind::sync},
    {"delete_minecraft_installation", Kind::async},
    {"get_profiles", Kind::sync},
    {"create_profile", Kind::sync},
    {"rename_profile", Kind::sync},
    {"change_profile_version", Kind::sync},
    {"delete_profile", Kind::sync},
    {"duplicate_profile", Kind::async},
    {"get_selected_profile", Kind::sync},
    {"set_selected_profile", Kind::sync},
    {"update_profile_settings", Kind::sync},
    {"get_profile_instance_settings", Kind::sync},
    {"get_profile_icon_data_uri", Kind::sync},
    {"read_picked_icon", Kind::sync},
    {"set_profile_icon_from_file", Kind::sync},
    {"get_profile_play_time_seconds", Kind::sync},
    {"list_profile_items", Kind::sync},
    {"list_game_root_items", Kind::sync},
    {"set_profile_item_enabled", Kind::sync},
    {"delete_item", Kind::sync},
    {"reorder_profile_resource_packs", Kind::sync},
    {"list_profile_worlds", Kind::sync},
    {"get_profile_disk_usage", Kind::sync},
    {"cleanup_profile", Kind::sync},
    {"list_profile_backups", Kind::sync},
    {"delete_profile_backup", Kind::sync},
    {"restore_profile_backup_as_new", Kind::async},
    {"open_profile_backups_folder", Kind::sync},
    {"list_screenshots", Kind::sync},
    {"get_screenshot_data_uri", Kind::sync},
    {"get_screenshot_thumbnail", Kind::sync},
    {"delete_screenshot", Kind::sync},
    {"list_build_presets", Kind::sync},
    {"save_build_preset", Kind::sync},
    {"delete_build_preset", Kind::sync},
    {"create_build_preset_from_profile", Kind::sync},
    {"get_build_preset_icon_data_uri", Kind::sync},
    {"add_profile_files", Kind::async},
    {"import_modpack_files", Kind::async},
    {"create_profile_backup", Kind::async},
    {"open_game_folder", Kind::async},
    {"open_profile_folder", Kind::async},
    {"open_screenshots_folder", Kind::async},
    {"open_screenshot", Kind::async},
    {"is_game_running_now", Kind::sync},
    {"is_minecraft_client_running", Kind::sync},
    {"stop_game", Kind::sync},
    {"list_installed_java_runtimes", Kind::sync},
    {"launch_game", Kind::async},
    {"validate_java_args", Kind::async},
    {"detect_java_runtimes", Kind::async},
    {"verify_java_runtimes", Kind::async},
    {"reinstall_java_runtimes", Kind::async},
    {"get_local_lan_ip", Kind::async},
    {"lan_bridge_start_host", Kind::async},
    {"lan_bridge_start_guest", Kind::async},
    {"lan_bridge_write", Kind::async},
    {"lan_bridge_end_stream", Kind::async},
    {"lan_bridge_ack", Kind::sync},
    {"lan_bridge_stop", Kind::async},
    {"lan_bridge_guest_port", Kind::async},
    {"lan_bridge_guest_allow_forward", Kind::async},
    {"get_profile", Kind::sync},
    {"set_profile", Kind::sync},
    {"list_launcher_accounts", Kind::sync},
    {"add_launcher_account", Kind::sync},
    {"switch_launcher_account", Kind::sync},
    {"remove_launcher_account", Kind::sync},
    {"start_ms_oauth", Kind::async},
    {"ms_logout", Kind::async},
    {"start_ely_oauth", Kind::async},
    {"handle_oauth_callback", Kind::async},
    {"ely_login_with_password", Kind::async},
    {"ely_logout", Kind::async},
    {"refresh_ely_session", Kind::async},
    {"download_modrinth_file", Kind::async},
    {"download_modrinth_with_dependencies", Kind::async},
    {"resolve_modrinth_required_dependencies", Kind::async},
    {"check_profile_content_updates", Kind::async},
    {"check_profile_incompatible_content", Kind::async},
    {"apply_profile_content_updates", Kind::async},
    {"resolve_profile_item_metadata", Kind::async},
    {"download_modrinth_modpack_and_import", Kind::async},
    {"import_mrpack", Kind::async},
    {"import_mrpack_as_new_profile", Kind::async},
    {"curseforge_search_mods", Kind::async},
    {"curseforge_get_mod", Kind::async},
    {"curseforge_get_mod_files", Kind::async},
    {"curseforge_list_categories", Kind::async},
    {"curseforge_list_minecraft_versions", Kind::async},
    {"download_curseforge_file", Kind::async},
    {"download_curseforge_modpack_and_import", Kind::async},
    {"install_curseforge_zip_into_profile", Kind::async},
    {"install_curseforge_zip_as_new_profile", Kind::async},
    {"list_build_files", Kind::sync},
    {"preview_export", Kind::async},
    {"export_build", Kind::async},
    {"get_mc_avatar", Kind::async},
    {"get_mc_skin", Kind::async},
    {"get_mc_skin_by_username", Kind::async},
    {"apply_mc_skin_by_username", Kind::async},
    {"get_mc_cape", Kind::async},
    {"get_mc_texture_data_url", Kind::async},
    {"list_mc_capes", Kind::async},
    {"list_mc_skins", Kind::async},
    {"set_mc_active_cape", Kind::async},
    {"set_mc_active_skin", Kind::async},
    {"upload_mc_skin", Kind::async},
    {"get_ely_avatar", Kind::async},
    {"get_ely_skin", Kind::async},
    {"get_ely_cape", Kind::async},
    {"get_optifine_cape", Kind::async},
    {"default_external_launcher_path", Kind::sync},
    {"list_importable_instances", Kind::sync},
    {"list_themes", Kind::sync},
    {"import_theme_zip", Kind::async},
    {"get_theme_css", Kind::sync},
    {"save_custom_theme_css", Kind::sync},
    {"create_empty_theme", Kind::sync},
    {"delete_theme", Kind::sync},
    {"open_themes_folder", Kind::sync},
    {"open_theme_css_file", Kind::sync},
    {"get_theme_dir", Kind::sync},
    // Run off the main thread: a stalled Discord socket would otherwise freeze the window.
    {"discord_presence_update", Kind::async},
    {"discord_presence_clear", Kind::async},
    {"create_profile_desktop_shortcut", Kind::sync},
    {"set_background_image", Kind::sync},
    {"get_background_data_uri", Kind::sync},
    {"export_launcher_settings_backup", Kind::sync},
    {"import_launcher_settings_backup", Kind::sync},
    {"import_selected_external_instance", Kind::async},
    {"get_platform_tokens", Kind::sync},
    {"set_platform_tokens", Kind::sync},
    {"remove_platform_tokens", Kind::sync},
    {"get_platform_api_base", Kind::sync},
    {"link_platform_identity", Kind::async},
}};

// Finds the row for a registered name, or gives null when the list has none, which the test takes
// as a failure. The scan is linear: with 177 commands against 177 rows that is at most 31,329
// comparisons, too few to need an index.
const Expected* expected_for(std::string_view name) {
  auto it = std::find_if(all_commands.begin(), all_commands.end(),
                         [&](const Expected& e) { return e.name == name; });
  // The pointer leads into the static array, so it stays valid after the return and the caller
  // does not own it.
  return it == all_commands.end() ? nullptr : &*it;
}

TEST(CommandRegistry, RegistersEveryCommandOfThePageWithItsKindAndNoOther) {
  // Builds the table from all the registration functions together, so a clash between two groups
  // of commands can show here, where a test of one group would not see it.
  const commands::CommandTable table = commands::build_command_table();
  // Looked at before the contents, and with EXPECT rather than ASSERT: the loops below still run
  // after an error, and their messages help to tell which command was hit. The errors themselves
  // are printed on failure.
  EXPECT_TRUE(table.registration_errors().empty())
      << testing::PrintToString(table.registration_errors());
  // The array's length is fixed at 177. One row too many does not compile; one row too few does,
  // and leaves a last element with an empty name, which this loop looks up like the others. So the
  // number has to change together with the rows.
  for (const auto& e : all_commands) {
    const commands::Command* command = table.find(e.name);
    // A lost command gives a null pointer, which must not reach the comparison of kinds below. The
    // failure is recorded without ending the test, so one run names all the missing commands
    // instead of just the first.
    if (!command) {
      ADD_FAILURE() << e.name << " is not registered";
      continue;
    }
    // The name is added to the message because the same line serves the whole list, and two
    // differing kinds alone would not tell which row is meant.
    EXPECT_EQ(command->kind, e.kind) << e.name;
  }
  // The other direction: the loop above starts from the list and so cannot notice a command that
  // is registered but not listed. Such a command is reported here by its own name.
  for (const commands::Command* command : table.commands())
    EXPECT_NE(expected_for(command->name), nullptr)
        << command->name << " is not a command of the page";
  // Catches what both loops let through. If one name stood twice in the list, both copies would
  // find the same command and each registered command would still find a row; only the numbers
  // would differ, 177 rows against 176 commands. It also fails along with the loops when a command
  // is lost or added, so read their messages first for the name.
  EXPECT_EQ(table.size(), all_commands.size());
}

}  // namespace
