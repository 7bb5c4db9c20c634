/*
 * Supplies the two text defaults that Settings initializes itself with, and binds the generic JSON
 * functions to that record.
 */
#include "models/settings.hpp"

namespace models::settings {

std::string default_interface_language() { return "ru"; }
std::string default_sidebar_position() { return "left"; }

std::expected<Settings, std::string> read_settings(std::string_view text) {
  return json::read<Settings>(text);
}

std::string write_settings_pretty(const Settings& s) { return json::write_pretty(s); }

}  // namespace models::settings
