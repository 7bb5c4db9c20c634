#pragma once
// File names taken from CurseForge data or the page are cut to their last path component before
// they name a file, so no name can leave the folder it is saved in.
#include <optional>
#include <string>
#include <string_view>

namespace services::curseforge {

// The text after the last "/" or "\"; none when that is empty, "." or "..".
std::optional<std::string> last_name_component(std::string_view name);

}  // namespace services::curseforge
