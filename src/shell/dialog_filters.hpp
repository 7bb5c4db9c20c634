#pragma once
// The glob patterns of one file-dialog filter ({"name", "extensions": [...]}) as the page sends it.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace shell::dialog_filters {

// "jar" → "*.jar"; "*" stays "*", so an "All files" filter also matches names without an
// extension (the Java binary on Linux has none). Entries that are not strings are skipped.
std::vector<std::string> filter_patterns(const nlohmann::json& filter);

}  // namespace shell::dialog_filters
