/*
 * Maps a version id to its lock file paths without touching the disk. The id is folded, escaped
 * byte by byte and then measured, and the three paths share the resulting name.
 */
#include "services/game/version_remove/version_lock_files.hpp"

#include <cstdio>

#include "app/paths.hpp"
#include "infra/name_fold.hpp"

namespace services::game::version_remove {
namespace {

namespace fs = std::filesystem;

// Below every name limit with the longest suffix added.
constexpr std::size_t MAX_NAME_BYTES = 200;
// No id gives it: a "%" of an id's name is always followed by two hex digits.
constexpr std::string_view LONG_IDS_NAME = "%long";

// Bytes from 0x80 up pass, so UTF-8 letters stay as they are. "%" is escaped to keep names
// distinct: ":" becomes "%3A", while a literal "%3A" becomes "%253A".
bool refused_on_fat(unsigned char c) {
  return c < 0x20 || c == 0x7F ||
         std::string_view("\"*/:<>?\\|%").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

fs::path version_locks_dir(const fs::path& game_root) { return app::paths::locks_dir(game_root); }

std::string version_lock_name(std::string_view version_id) {
  std::string name;
  for (const char c : infra::name_fold_text(version_id)) {
    if (!refused_on_fat(static_cast<unsigned char>(c))) {
      name += c;
      continue;
    }
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
    name += escaped;
  }
  // Measured after escaping, where an escaped byte counts as three: 67 of them make 201 and
  // already lead to the shared name.
  if (name.size() > MAX_NAME_BYTES) return std::string(LONG_IDS_NAME);
  return name;
}

VersionLockFiles version_lock_files(const fs::path& game_root, std::string_view version_id) {
  const fs::path folder = version_locks_dir(game_root);
  const std::string name = version_lock_name(version_id);
  return {folder / (name + ".removing.lock"), folder / (name + ".installing.lock"),
          folder / (name + ".running.lock")};
}

}  // namespace services::game::version_remove
