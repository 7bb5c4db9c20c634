/*
 * Maps a (component, major) pair to its folder name and back, finds the java executable and Java
 * home inside such a folder, and judges whether the install is usable. The checks build on each
 * other: a complete install needs the marker and a ready Java, which needs the executable, its
 * home and the files of that home. Nothing here changes the disk.
 */
#include "java_runtime/runtime_folder.hpp"

#include <charconv>
#include <system_error>

#include "app/path_component.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;

bool non_empty_file_of_at_least(const fs::path& path, std::uintmax_t bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  // On failure file_size returns the largest possible value, which would pass the comparison, so
  // the error code is tested first.
  const std::uintmax_t size = fs::file_size(path, ec);
  return !ec && size >= bytes;
}

}  // namespace

fs::path runtimes_root(const fs::path& game_root) { return game_root / "runtimes"; }

std::string runtime_dir_name(std::string_view component, std::uint8_t major) {
  return std::string(component) + "-java" + std::to_string(major);
}

std::expected<fs::path, std::string> runtime_dir(const fs::path& game_root,
                                                 std::string_view component, std::uint8_t major) {
  TRY(app::paths::validate_path_component(component));
  return runtimes_root(game_root) / runtime_dir_name(component, major);
}

std::optional<RuntimeSpec> parse_runtime_dir_name(std::string_view name) {
  // Searching from the end lets a component contain "-java" itself: "x-java8-java17" splits into
  // "x-java8" and 17.
  const std::size_t at = name.rfind("-java");
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  std::string_view number = name.substr(at + 5);
  // from_chars takes no plus sign, so one is removed here; a second one makes the parse fail.
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty()) return std::nullopt;
  std::uint8_t major = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), major);
  // Refuses an overflow such as 256 and trailing text such as "17-old", where from_chars stops
  // before the end.
  if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return RuntimeSpec{major, std::string(name.substr(0, at))};
}

fs::path java_bin_path(const fs::path& runtime_folder) {
  for (const char* candidate : {"jre.bundle/Contents/Home/bin/java", "Contents/Home/bin/java"}) {
    fs::path p = runtime_folder / candidate;
    if (infra::fs_query::exists(p)) return p;
  }
  return runtime_folder / "bin" / "java";
}

std::optional<fs::path> java_home_of(const fs::path& java) {
  const fs::path bin = java.parent_path();
  // A bare "java" has an empty parent, and the parent of a root is the root itself; both mean
  // there is no level above.
  if (bin.empty() || bin == java) return std::nullopt;
  const fs::path home = bin.parent_path();
  if (home.empty() || home == bin) return std::nullopt;
  return home;
}

bool is_runtime_ready(const fs::path& java_home, std::uint8_t major) {
  fs::path cfg = java_home / "lib" / "jvm.cfg";
  if (major <= 8) {
    // The first architecture folder that holds the file wins; with neither, the plain lib/jvm.cfg
    // chosen above stays.
    for (const char* candidate : {"lib/amd64/jvm.cfg", "lib/i386/jvm.cfg"}) {
      if (infra::fs_query::exists(java_home / candidate)) {
        cfg = java_home / candidate;
        break;
      }
    }
  }
  if (!non_empty_file_of_at_least(cfg, 1)) return false;
  return major <= 8 || non_empty_file_of_at_least(java_home / "lib" / "modules", 1024 * 1024);
}

bool has_ready_java(const fs::path& runtime_folder, std::uint8_t major) {
  const fs::path java = java_bin_path(runtime_folder);
  // java_bin_path falls back to bin/java without testing it, so the file has to be checked here.
  if (!infra::fs_query::is_file(java)) return false;
  const auto home = java_home_of(java);
  return home && infra::fs_query::is_folder(*home) && is_runtime_ready(*home, major);
}

bool is_complete_install(const fs::path& runtime_folder, std::uint8_t major) {
  return infra::fs_query::is_file(runtime_folder / INSTALL_MARKER) &&
         has_ready_java(runtime_folder, major);
}

}  // namespace java_runtime
