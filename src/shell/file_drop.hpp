#pragma once
// Files dragged onto a window from the system, as the page hears them: the event name, and the
// payload built from the drag's URI list and the pointer position.
#include <string>
#include <string_view>
#include <vector>

namespace shell::file_drop {

inline constexpr std::string_view EVENT = "quarnel://drag-drop";

enum class Phase { over, drop, leave };

// Local paths of the "file:" URIs of a text/uri-list (lines, "#" comments, CR LF or LF);
// other schemes and remote hosts are left out.
std::vector<std::string> paths_of_uri_list(std::string_view uri_list);

// {"type": "over"|"drop"|"leave", "paths": [...], "position": {"x", "y"}} in physical pixels.
std::string payload(Phase phase, const std::vector<std::string>& paths, int x, int y);

}  // namespace shell::file_drop
