#pragma once
// The file-system path a path argument of the page names. The Modrinth and CurseForge modpack
// imports both read their archive paths through this one rule.
#include <string>
#include <string_view>

namespace services::modrinth::download {

// Trimmed (Unicode white space); a leading "file://" is removed and the rest kept verbatim,
// without percent-decoding.
std::string resolve_file_path(std::string_view argument);

}  // namespace services::modrinth::download
