/*
 * Checks which plugin operations each window label may call. A hand-written table of grants is
 * expanded into full command names and compared in two ways: by asking the permission check about
 * every name, and by matching the list of granted operations the module gives out. A second table
 * tries single label and command pairs, including refused commands and labels without grants.
 * Whoever grants or withdraws an operation has to change the table here too.
 */
#include "shell/permissions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace {

using shell::permissions::allowed;
using shell::permissions::Grant;

// The operations each page may call, written out by facility; every other operation is refused.
struct GrantRow {
  // The part between "plugin:" and the bar in a command name. It may appear in several rows, one
  // for each set of pages: window has a row for both pages, one for main and one for the console.
  const char* facility;
  const char* operations;  // separated by blanks
  bool main;
  bool console;
};
// Where a list runs over several literals, each but the last needs its closing blank, or the names
// on both sides of the break join into one. An operation belongs in one row only, because a later
// row replaces the grants of an earlier one.
constexpr GrantRow grant_rows[] = {
    {"app",
     "version name framework_version identifier bundle_type register_listener remove_listener",
     true, true},
    {"event", "listen unlisten emit emit_to", true, true},
    {"image", "new from_bytes from_path rgba size", true, true},
    {"menu",
     "new append prepend insert remove remove_at items get popup create_default set_as_app_menu "
     "set_as_window_menu set_as_help_menu set_as_windows_menu text set_text is_enabled "
     "set_enabled is_checked set_checked set_accelerator set_icon",
     true, true},
    {"path", "resolve_directory resolve normalize join dirname extname basename is_absolute", true,
     true},
    {"resources", "close", true, true},
    {"tray",
     "new get_by_id remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible",
     true, true},
    {"webview", "get_all_webviews webview_position webview_size toggle_devtools", true, true},
    {"window",
     "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled is_always_on_top title "
     "theme current_monitor primary_monitor monitor_from_point available_monitors "
     "cursor_position internal_toggle_maximize close minimize toggle_maximize set_focus",
     true, true},
    {"window", "start_dragging", true, false},
    {"window", "set_title", false, true},
    {"webview", "create_webview_window collect_garbage", true, false},
    {"dialog", "ask confirm message open save", true, false},
    {"http", "fetch fetch_send fetch_read_body fetch_cancel fetch_cancel_body", true, false},
    {"opener", "open_url reveal_item_in_dir", true, false},
    {"process", "exit restart", true, false},
    {"updater", "check download install download_and_install close_anyway", true, false},
    {"window-state", "filename restore_state save_window_state", true, false},
    {"peer",
     "create close create_data_channel create_offer create_answer set_local_description "
     "set_remote_description add_ice_candidate send set_buffered_amount_low_threshold "
     "close_channel get_selected_pair pipe_to_lan_bridge unpipe_lan_bridge",
     true, false},
};

// Operation name → (granted to "main", granted to "game-console").
using GrantMap = std::map<std::string, std::pair<bool, bool>>;

// Turns the rows into full command names. The window row with start_dragging, for example, gives
// "plugin:window|start_dragging" with true for main and false for the console.
GrantMap expected_grants() {
  GrantMap grants;
  for (const auto& row : grant_rows) {
    // Reading by >> splits at blanks and skips repeated ones, so the spacing within a row doesn't
    // matter.
    std::istringstream operations(row.operations);
    for (std::string op; operations >> op;)
      grants[std::string("plugin:") + row.facility + "|" + op] = {row.main, row.console};
  }
  return grants;
}

TEST(ShellPermissions, EachPageMayCallExactlyItsGrantedOperations) {
  const GrantMap expected = expected_grants();
  // Asks for both windows each time, so a grant that is too wide fails just like one that is
  // missing.
  for (const auto& [name, windows] : expected) {
    EXPECT_EQ(allowed("main", name), windows.first) << name;
    EXPECT_EQ(allowed("game-console", name), windows.second) << name;
  }
  GrantMap granted;
  // Turns the three kinds of grant into the same pairs as the table: console_only gives false and
  // true, main_only true and false, anything else true for both.
  for (const auto& op : shell::permissions::granted_operations())
    granted[op.name] = {op.grant != Grant::console_only, op.grant != Grant::main_only};
  // The loop above can only ask about names in the table. Comparing the maps also catches an
  // operation that is granted but not listed there.
  EXPECT_EQ(granted, expected) << "nothing beyond these operations is granted";
}

TEST(ShellPermissions, EachWindowGetsItsOwnGrants) {
  struct Case {
    const char* label;
    const char* command;
    bool allowed;
  };
  // A few refusals sit close to a grant. Main may call toggle_maximize but not maximize, and
  // is_enabled is granted for window but not for autostart, so the facility counts. The minimize
  // with a blank at its end is refused because names are compared whole.
  const Case cases[] = {
      {"main", "plugin:window|start_dragging", true},
      {"game-console", "plugin:window|start_dragging", false},
      {"main", "plugin:window|simulate_file_drop", true},
      {"game-console", "plugin:window|simulate_file_drop", false},
      {"main", "plugin:window|set_title", false},
      {"game-console", "plugin:window|set_title", true},
      {"main", "plugin:opener|open_url", true},
      {"game-console", "plugin:opener|open_url", false},
      {"game-console", "plugin:window|minimize", true},
      {"game-console", "plugin:event|emit", true},
      {"main", "plugin:http|fetch", true},
      {"game-console", "plugin:http|fetch", false},
      {"main", "plugin:webview|create_webview_window", true},
      {"main", "plugin:webview|collect_garbage", true},
      {"game-console", "plugin:webview|collect_garbage", false},
      {"main", "plugin:peer|create", true},
      {"game-console", "plugin:peer|create", false},
      // Refused to every page.
      {"main", "plugin:window|hide", false},
      {"main", "plugin:window|show", false},
      {"main", "plugin:window|set_size", false},
      {"main", "plugin:window|set_position", false},
      {"main", "plugin:window|maximize", false},
      {"main", "plugin:window|unmaximize", false},
      {"game-console", "plugin:window|unminimize", false},
      {"game-console", "plugin:opener|open_path", false},
      {"main", "plugin:autostart|disable", false},
      {"main", "plugin:autostart|is_enabled", false},
      {"main", "plugin:shell|execute", false},
      {"main", "plugin:opener|open_path", false},
      {"main", "plugin:autostart|enable", false},
      {"main", "plugin:window|minimize ", false},
      // A window without a capability gets nothing.
      {"other", "plugin:window|minimize", false},
      {"", "plugin:app|version", false},
  };
  for (const auto& c : cases) {
    // Label and command together name the failing case, since several commands appear once for
    // each window.
    SCOPED_TRACE(std::string(c.label) + " " + c.command);
    EXPECT_EQ(allowed(c.label, c.command), c.allowed);
  }
}

TEST(ShellPermissions, RefusalMessageNamesTheCommand) {
  // The router answers a refused call with this same text, so its tests depend on the wording as
  // well.
  EXPECT_EQ(shell::permissions::not_allowed_message("plugin:window|hide"),
            "Command plugin:window|hide not allowed by ACL");
  // The prefix tells framework operations, which need a grant, from the app's own commands such as
  // get_settings.
  EXPECT_TRUE(shell::permissions::is_plugin_command("plugin:app|name"));
  EXPECT_FALSE(shell::permissions::is_plugin_command("get_settings"));
}

}  // namespace
