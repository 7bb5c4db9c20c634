#pragma once
// The tray icon "main" with its two-item menu ("show", "quit"), shown only while closing the
// window hides it instead of quitting.
#include <expected>
#include <string>
#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/tray.hpp"

namespace lifecycle::tray {

inline constexpr std::string_view TRAY_ID = "main";
inline constexpr std::string_view TOOLTIP = "Quarnel";

// The menu texts for the setting `interface_language`: "en", "de" and "es" exactly, anything
// else Russian.
shell::TrayMenu build_tray_menu(std::string_view language);

// Reads the settings, builds the menu and creates the tray icon, visible when
// `minimize_to_tray_on_close` is on. Without a default window icon it prints a line and
// succeeds without a tray.
std::expected<void, std::string> setup_tray(shell::AppHandle& app);

// Shows, un-minimises and focuses "main"; each failure is ignored.
void show_main_window(shell::AppHandle& app);

// Relabels the existing tray and sets its visibility; hiding the tray brings "main" back.
void sync_tray_from_settings(shell::AppHandle& app, bool visible, const std::string& language);

// What the tray's items do: "show" brings the window back, "quit" ends the process with 0.
void on_tray_menu_item(shell::AppHandle& app, std::string_view item_id);

}  // namespace lifecycle::tray
