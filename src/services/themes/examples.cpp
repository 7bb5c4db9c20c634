// The example themes that ship beside the program, copied in once so a user's edits are kept.
#include <array>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/utf8.hpp"
#include "services/themes/themes.hpp"

namespace services::themes {

namespace fs = std::filesystem;

// Returns quietly when the themes folder cannot be made or there are no shipped examples: they are
// optional, and the caller is told nothing.
void ensure_example_theme(const std::optional<fs::path>& resource_dir) {
  const auto themes = ensure_themes_dir();
  if (!themes || !resource_dir) return;
  const fs::path examples = *resource_dir / "themes";
  if (!infra::fs_query::is_folder(examples)) return;
  std::error_code ec;
  fs::directory_iterator it(examples, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const fs::path example = it->path();
    const std::string name = example.filename().string();
    if (!infra::fs_query::is_folder(example) || !infra::utf8::is_valid(name)) continue;
    const fs::path target = *themes / name;
    // An existing folder is left wholly alone, so a file the user removed from it does not come
    // back. An example whose whole folder was deleted is copied again on the next call.
    if (infra::fs_query::is_folder(target)) continue;
    // Both files are required because read_theme_info rejects a folder lacking either; README.txt
    // may be absent.
    if (!infra::fs_query::is_file(example / "theme.json") ||
        !infra::fs_query::is_file(example / "style.css"))
      continue;
    fs::create_directories(target, ec);
    for (const char* file : std::array{"theme.json", "style.css", "README.txt"}) {
      if (!infra::fs_query::is_file(example / file) || infra::fs_query::anything_at(target / file))
        continue;
      fs::copy_file(example / file, target / file, ec);
    }
  }
}

}  // namespace services::themes
