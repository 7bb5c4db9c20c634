/*
 * Builds the file list of an export from the ticked entries and the ignore patterns. collect_files
 * compiles the patterns once, takes ticked files directly and hands ticked folders to a walk that
 * shares the same matcher and output lists. Sorting and removal of repeats come last, because
 * overlapping ticks can deliver the same file more than once.
 */
#include "services/export/collect.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/export/build_links.hpp"
#include "services/export/ignore_matcher.hpp"
#include "services/export/never_exported.hpp"
#include "services/export/rel_path.hpp"

namespace services::build_export {

namespace fs = std::filesystem;

const std::vector<std::string> MRPACK_DEFAULT_IGNORES = {
    "config.json", "settings.json", "logs/", "crash-reports/", ".cache/", "cache/", "natives/",
    "libraries/", ".fabric/", ".quilt/", "*.log",
    // The copies that saving the two state files keeps beside them, the launcher's metadata
    // cache and the last launch's arguments.
    "config.json.bak", "settings.json.bak", ".launcher/", "qrnl-last-launch-args.txt"};

// Order matters, since the matcher lets the last matching pattern decide. The defaults go first,
// so a user's "!logs/" placed after "logs/" brings logs/a.txt back.
std::vector<std::string> merge_ignores(const std::vector<std::string>& user_patterns,
                                       std::string_view format) {
  std::vector<std::string> merged;
  if (format == "mrpack") merged = MRPACK_DEFAULT_IGNORES;
  for (const std::string& raw : user_patterns) {
    const std::string_view pattern = infra::text::trim(raw);
    if (pattern.empty() || std::find(merged.begin(), merged.end(), pattern) != merged.end())
      continue;
    merged.emplace_back(pattern);
  }
  return merged;
}

namespace {

bool leaves_root_collect(std::string_view entry) {
  // Whole components are compared: "a..b" passes, while "mods/../config" is refused even though it
  // would end inside the build.
  for (const auto& part : fs::path(entry))
    if (part == "..") return true;
  return false;
}

// An entry's relative path, and whether it is text: a name that is not valid UTF-8 is given with
// its invalid bytes replaced, to be tested against the patterns and named among the left out.
struct EntryPath {
  std::string relative;
  bool text = true;
};

std::optional<EntryPath> entry_path(const fs::path& root, const fs::path& path) {
  if (auto relative = to_rel_slash(root, path)) return EntryPath{std::move(*relative)};
  // Root and path are both converted, so that the one can still be cut from the front of the
  // other.
  auto lossy = to_rel_slash(fs::path(infra::utf8::to_lossy(root.native())),
                            fs::path(infra::utf8::to_lossy(path.native())));
  if (!lossy) return std::nullopt;
  return EntryPath{std::move(*lossy), false};
}

void walk_folder_collect(const fs::path& root, const fs::path& start, const IgnoreMatcher& matcher,
                         std::vector<CollectedFile>& out, std::vector<std::string>& left_out) {
  // Folders wait on an explicit stack, so nesting depth does not use up the call stack.
  std::vector<fs::path> stack{start};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    // Testing here also covers the start folder, which no listing has tested.
    const auto relative = entry_path(root, folder);
    if (!relative || matcher.excluded(relative->relative, PathKind::folder)) continue;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened is passed over and the walk goes on.
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::path& path = it->path();
      const auto rel = entry_path(root, path);
      std::error_code kind_ec;
      // This follows links, so a link to a folder is tested as a folder by the patterns; the kind
      // read below does not follow them.
      const bool is_folder = fs::is_directory(path, kind_ec);
      if (rel && matcher.excluded(rel->relative, is_folder ? PathKind::folder : PathKind::file))
        continue;
      std::error_code status_ec;
      const fs::file_status status = it->symlink_status(status_ec);
      if (status_ec) continue;
      if (fs::is_directory(status)) {
        stack.push_back(path);
        continue;
      }
      // The bytes to export: the file's own, or those of the file a link leads to inside the
      // build. A link to a file outside is left out, by name.
      std::optional<fs::path> source;
      if (fs::is_symlink(status)) {
        const auto linked = linked_file(root, path);
        if (!linked) continue;  // to a folder, or to nothing
        if (linked->inside) source = linked->target;
      } else if (fs::is_regular_file(status)) {
        source = path;
      } else {
        continue;
      }
      // Tested before the reporting below, so temporary files never appear among the left out.
      if (is_never_exported(path) || !rel) continue;
      if (!source || !rel->text) {
        left_out.push_back(rel->relative);
        continue;
      }
      std::error_code size_ec;
      const auto size = fs::file_size(*source, size_ec);
      // The bytes come from the link's target, the name from the link itself.
      if (!size_ec) out.push_back({*source, rel->relative, size});
    }
  }
}

}  // namespace

std::expected<std::vector<CollectedFile>, std::string> collect_files(
    const fs::path& root, const std::vector<std::string>& selected,
    const std::vector<std::string>& ignore_patterns, std::vector<std::string>* left_out) {
  const IgnoreMatcher matcher = TRY(IgnoreMatcher::build(ignore_patterns));
  std::vector<CollectedFile> files;
  std::vector<std::string> not_text;
  for (const std::string& raw : selected) {
    // Leading slashes must go: root / "/mods" would discard the root and name a folder at the top
    // of the disk.
    std::string_view entry = infra::text::trim(raw);
    while (entry.starts_with('/')) entry.remove_prefix(1);
    if (entry.empty() || leaves_root_collect(entry)) continue;
    const fs::path path = entry == "." ? root : root / entry;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) continue;
    if (fs::is_regular_file(status)) {
      if (is_never_exported(path)) continue;
      const std::string relative = TRY(to_rel_slash(root, path));
      if (matcher.excluded(relative, PathKind::file)) continue;
      std::error_code size_ec;
      const auto size = fs::file_size(path, size_ec);
      // An unreadable size is kept as 0; the archive writer compares it with the open file and
      // skips a file that differs.
      files.push_back({path, relative, size_ec ? 0 : size});
    } else if (fs::is_directory(status)) {
      walk_folder_collect(root, path, matcher, files, not_text);
    }
  }
  // Sorting puts repeats side by side, as unique needs; ticking "mods" and "mods/a.jar" finds
  // mods/a.jar twice.
  std::stable_sort(files.begin(), files.end(), [](const CollectedFile& a, const CollectedFile& b) {
    return a.relative < b.relative;
  });
  files.erase(std::unique(files.begin(), files.end(),
                          [](const CollectedFile& a, const CollectedFile& b) {
                            return a.relative == b.relative;
                          }),
              files.end());
  if (left_out) {
    std::ranges::sort(not_text);
    const auto repeated = std::ranges::unique(not_text);
    not_text.erase(repeated.begin(), repeated.end());
    *left_out = std::move(not_text);
  }
  return files;
}

}  // namespace services::build_export
