/*
 * Builds glob patterns from one filter object, in input order and with duplicates kept; any other
 * shape gives an empty list.
 */
#include "shell/dialog_filters.hpp"

#include <nlohmann/json.hpp>

namespace shell::dialog_filters {

std::vector<std::string> filter_patterns(const nlohmann::json& filter) {
  std::vector<std::string> patterns;
  if (!filter.is_object()) return patterns;
  const auto extensions = filter.find("extensions");
  if (extensions == filter.end() || !extensions->is_array()) return patterns;
  for (const auto& e : *extensions) {
    // Checked first, since get_ref throws on a type mismatch.
    if (!e.is_string()) continue;
    const auto& extension = e.get_ref<const std::string&>();
    patterns.push_back(extension == "*" ? extension : "*." + extension);
  }
  return patterns;
}

}  // namespace shell::dialog_filters
