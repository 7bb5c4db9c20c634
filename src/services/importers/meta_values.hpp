#pragma once
// Values taken from another launcher's files, made safe to show, store and build paths from
// before they are used: the files are that program's (or whoever copied the folder), and a
// name may hold anything its file can.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/importers/types.hpp"

namespace services::importers {

// A name longer than any real one is cut here (it becomes an instance name and a folder name).
inline constexpr std::size_t MAX_NAME_BYTES = 256;
// A game or loader version is a short id ("1.20.1", "47.2.0"); a longer text names none.
inline constexpr std::size_t MAX_VERSION_BYTES = 128;

// The name without control characters, cut to MAX_NAME_BYTES; none when nothing is left. The
// game version and loader version as they stand, or none when one holds a control character,
// is not UTF-8 or is longer than MAX_VERSION_BYTES. The loader is one of the fixed ids already.
InstanceLoaderMeta cleaned_meta(InstanceLoaderMeta meta);
std::optional<std::string> cleaned_name(std::optional<std::string> name);

// A value that becomes part of a path (an icon key, InstanceDir): none of its bytes may be NUL,
// which the system would take for the path's end and so reach another file.
bool fits_in_path(std::string_view value);

}  // namespace services::importers
