#pragma once
// The one check for a name that becomes a single path component (instance id, version id,
// loader id): empty, ".", "..", a separator or an absolute path is refused.
#include <expected>
#include <string>
#include <string_view>

namespace app::paths {

std::expected<void, std::string> validate_path_component(std::string_view name);

}  // namespace app::paths
