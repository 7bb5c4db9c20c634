/*
 * Binds the generic JSON reader and pretty writer to JavaSettings, passing read errors through
 * unchanged.
 */
#include "models/java.hpp"

namespace models::java {

std::expected<JavaSettings, std::string> read_java_settings(std::string_view text) {
  return json::read<JavaSettings>(text);
}

std::string write_java_settings_pretty(const JavaSettings& j) { return json::write_pretty(j); }

}  // namespace models::java
