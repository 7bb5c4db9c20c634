/*
 * Decides whether a window's page may call a framework or plugin operation, by looking its full
 * name up in a fixed table. build fills that table through add, and granted_operations keeps the
 * result for the life of the process. allowed first refuses labels other than the two it knows,
 * then scans for an exact name and weighs the entry's grant against the label. Apart from the
 * automation file drop, a name that is not in the table is refused, so a new operation stays out
 * of reach until it is added here.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <initializer_list>

#include "shell/peer_links.hpp"

namespace shell::permissions {
namespace {

// Builds the full names that allowed compares: facility "window" with "close" becomes
// "plugin:window|close". Duplicates are not looked for.
void add(std::vector<Operation>& out, std::string_view facility,
         std::initializer_list<std::string_view> operations, Grant grant) {
  for (auto op : operations)
    out.push_back({"plugin:" + std::string(facility) + "|" + std::string(op), grant});
}

// A facility may be added several times, once for each grant, as "window" is. Keep a name under
// one grant only: allowed accepts it as soon as one entry lets the label in, so of two entries the
// wider would win.
std::vector<Operation> build() {
  std::vector<Operation> ops;
  const auto both = Grant::both;
  const auto main = Grant::main_only;
  add(ops, "app",
      {"version", "name", "framework_version", "identifier", "bundle_type", "register_listener",
       "remove_listener"},
      both);
  add(ops, "event", {"listen", "unlisten", "emit", "emit_to"}, both);
  add(ops, "image", {"new", "from_bytes", "from_path", "rgba", "size"}, both);
  add(ops, "menu",
      {"new",
       "append",
       "prepend",
       "insert",
       "remove",
       "remove_at",
       "items",
       "get",
       "popup",
       "create_default",
       "set_as_app_menu",
       "set_as_window_menu",
       "set_as_help_menu",
       "set_as_windows_menu",
       "text",
       "set_text",
       "is_enabled",
       "set_enabled",
       "is_checked",
       "set_checked",
       "set_accelerator",
       "set_icon"},
      both);
  add(ops, "path",
      {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
       "is_absolute"},
      both);
  add(ops, "resources", {"close"}, both);
  add(ops, "tray",
      {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
       "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
       "set_visible"},
      both);
  add(ops, "webview", {"get_all_webviews", "webview_position", "webview_size", "toggle_devtools"},
      both);
  add(ops, "window",
      {"get_all_windows",
       "scale_factor",
       "inner_position",
       "outer_position",
       "inner_size",
       "outer_size",
       "is_fullscreen",
       "is_minimized",
       "is_maximized",
       "is_focused",
       "is_decorated",
       "is_resizable",
       "is_maximizable",
       "is_minimizable",
       "is_closable",
       "is_visible",
       "is_enabled",
       "is_always_on_top",
       "title",
       "theme",
       "current_monitor",
       "primary_monitor",
       "monitor_from_point",
       "available_monitors",
       "cursor_position",
       "internal_toggle_maximize"},
      both);
  add(ops, "window", {"close", "minimize", "toggle_maximize", "set_focus"}, both);
  add(ops, "window", {"start_dragging"}, main);
  add(ops, "window", {"set_title"}, Grant::console_only);
  add(ops, "webview", {"create_webview_window", "collect_garbage"}, main);
  add(ops, "dialog", {"ask", "confirm", "message", "open", "save"}, main);
  add(ops, "http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"},
      main);
  add(ops, "opener", {"open_url", "reveal_item_in_dir"}, main);
  add(ops, "process", {"exit", "restart"}, main);
  add(ops, "updater", {"check", "download", "install", "download_and_install", "close_anyway"},
      main);
  add(ops, "window-state", {"filename", "restore_state", "save_window_state"}, main);
  // Peer links belong to the rooms screen, which only the main window shows.
  for (const auto op : PeerLinks::operations()) add(ops, "peer", {op}, main);
  return ops;
}

}  // namespace

// Built on the first call, once even when several threads arrive together; the reference stays
// valid afterwards.
const std::vector<Operation>& granted_operations() {
  static const std::vector<Operation> ops = build();
  return ops;
}

// Tests the prefix alone: "plugin:window|unknown" is true here and still refused by allowed.
bool is_plugin_command(std::string_view command) { return command.starts_with("plugin:"); }

// A launcher command has no entry in the table and gives false here, so it must be told apart with
// is_plugin_command.
bool allowed(std::string_view label, std::string_view command) {
  const bool is_main = label == "main";
  const bool is_console = label == "game-console";
  if (!is_main && !is_console) return false;
  // Outside the built-in grants: the window tests' file drop, which exists only while the
  // program runs under automation.
  if (command == AUTOMATION_FILE_DROP) return is_main;
  const auto& ops = granted_operations();
  return std::any_of(ops.begin(), ops.end(), [&](const Operation& op) {
    if (op.name != command) return false;
    // The main window does not hold every right: "plugin:window|set_title" is console_only, so
    // "game-console" gets true and "main" false.
    switch (op.grant) {
      case Grant::both:
        return true;
      case Grant::main_only:
        return is_main;
      case Grant::console_only:
        return is_console;
    }
    // Reached only by a value outside the three enumerators, which then counts as refused.
    return false;
  });
}

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace shell::permissions
