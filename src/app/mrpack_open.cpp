/*
 * Turns command-line arguments and opened paths into at most one waiting modpack path. An argument
 * is cleaned and converted to a path, the path is judged by its last component's extension, and
 * the text of the one that passes goes into the slot, from which it is taken once.
 */
#include "app/mrpack_open.hpp"

#include "app/file_url.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"

namespace app::mrpack_open {
namespace {

// The last named component, as a path library sees it: trailing separators and "." components
// do not count, and ".." names nothing.
std::string_view file_name(std::string_view path) {
  // For "/a/b.mrpack/./" the parts are "", "a", "b.mrpack", "." and "", so the name stays
  // "b.mrpack". The result is a view into `path`, which must outlive it.
  std::string_view name;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") name = part;
    start = slash + 1;
  }
  return name == ".." ? std::string_view{} : name;
}

}  // namespace

bool is_mrpack_path(const std::filesystem::path& path) {
  const std::string_view name = file_name(path.native());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return infra::text::equals_ascii_ci(name.substr(dot + 1), "mrpack");
}

std::optional<std::filesystem::path> path_from_cli_arg(std::string_view argument) {
  std::string_view text = infra::text::trim(argument);
  if (text.empty()) return std::nullopt;
  // The quote is looked at before the dash, so a quoted name may begin with "-". A lone quote
  // character is kept as it is.
  if (text.front() == '"') {
    if (text.size() > 1 && text.back() == '"') text = text.substr(1, text.size() - 2);
  } else if (text.front() == '-') {
    return std::nullopt;
  }
  // Spaces inside the quotes go too, so a quoted blank also names nothing.
  text = infra::text::trim(text);
  if (text.empty()) return std::nullopt;
  if (text.size() >= 5 && infra::text::equals_ascii_ci(text.substr(0, 5), "file:"))
    return file_url::to_local_path(text);
  return std::filesystem::path(std::string(text));
}

std::optional<std::filesystem::path> first_mrpack_path(std::span<const std::string> arguments) {
  for (const std::string& raw : arguments) {
    auto path = path_from_cli_arg(infra::utf8::to_lossy(raw));
    // So "--flag a.mrpack" gives none: the option ends the walk before the path is reached.
    if (!path) return std::nullopt;
    if (is_mrpack_path(*path)) return path;
  }
  return std::nullopt;
}

std::string path_text(const std::filesystem::path& path) {
  return infra::utf8::to_lossy(path.native());
}

void stash_mrpack_path(PendingMrpackOpen& slot, const std::filesystem::path& path) {
  if (!is_mrpack_path(path)) return;
  slot.stash(path_text(path));
}

void stash_argv_mrpack_if_any(PendingMrpackOpen& slot, std::span<const std::string> arguments) {
  // subspan(1) of an empty span is undefined, so this test must come first.
  if (arguments.empty()) return;
  if (auto path = first_mrpack_path(arguments.subspan(1))) slot.stash(path_text(*path));
}

std::optional<std::string> take_pending_mrpack_open(PendingMrpackOpen& slot) { return slot.take(); }

}  // namespace app::mrpack_open
