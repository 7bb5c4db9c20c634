#include "services/java/detect.hpp"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "env/overlay.hpp"
#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "platform/run_program.hpp"

namespace services::java::detect {
namespace {

namespace fs = std::filesystem;

std::string first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(infra::text::trim(line));
}

std::optional<std::uint8_t> parse_u8(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint8_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The file a path names with every link followed, or nothing when it is no executable file. A
// runtime is offered by the path of its own java: a launch refuses a bare "java", and a link
// such as /usr/bin/java would follow a later change of the system's default Java.
std::optional<fs::path> resolved_executable(const fs::path& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  if (ec || !infra::fs_query::is_executable_file(real)) return std::nullopt;
  return real;
}

// The first "java" of the search path, as the system would start it; folders that are not
// absolute (the working folder, which changes) are passed over.
std::optional<fs::path> java_on_search_path() {
  const auto search = env::get("PATH");
  if (!search) return std::nullopt;
  for (std::string_view rest = *search; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const fs::path folder(std::string(rest.substr(0, colon)));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (!folder.is_absolute()) continue;
    if (auto found = resolved_executable(folder / "java")) return found;
  }
  return std::nullopt;
}

// What `path -version` answered, and whether it ended well.
struct VersionProbe {
  JavaRuntimeInfo info;
  bool succeeded = false;
};

std::optional<VersionProbe> probe_version(std::string_view path, std::string_view source,
                                          std::chrono::milliseconds time_limit) {
  auto run = platform::run_program(std::string(path), {"-version"}, time_limit);
  if (!run) return std::nullopt;
  if (run->timed_out) {
    std::fprintf(stderr, "[Java] %.*s -version не ответила за %lld с, проверка прервана\n",
                 static_cast<int>(path.size()), path.data(),
                 static_cast<long long>(time_limit.count() / 1000));
    return std::nullopt;
  }
  const std::string& raw = run->standard_error.empty() ? run->standard_output : run->standard_error;
  std::string line = first_line(infra::utf8::to_lossy(raw));
  if (line.empty()) return std::nullopt;
  return VersionProbe{{std::string(path), std::move(line), std::string(source)},
                      run->status.success()};
}

}  // namespace

std::optional<JavaRuntimeInfo> detect_java_version(std::string_view path, std::string_view source,
                                                   std::chrono::milliseconds time_limit) {
  auto probe = probe_version(path, source, time_limit);
  if (!probe) return std::nullopt;
  return std::move(probe->info);
}

std::optional<std::uint8_t> parse_java_major(std::string_view version_line) {
  const std::size_t open = version_line.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = version_line.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view version = version_line.substr(open + 1, close - open - 1);

  const std::size_t dot = version.find('.');
  std::string_view part = version.substr(0, dot);
  if (part == "1") {
    // The old numbering: 1.8.0 is Java 8.
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view rest = version.substr(dot + 1);
    part = rest.substr(0, rest.find('.'));
  }
  return parse_u8(part);
}

std::optional<std::uint8_t> detect_java_major_version(std::string_view path,
                                                      std::chrono::milliseconds time_limit) {
  auto info = detect_java_version(path, "LAUNCH_JAVA_RUNTIME", time_limit);
  if (!info) return std::nullopt;
  return parse_java_major(info->version);
}

std::vector<JavaRuntimeInfo> detect_java_runtimes() {
  std::vector<std::pair<fs::path, std::string_view>> candidates;
  if (auto home = env::get("JAVA_HOME"); home && infra::utf8::is_valid(*home))
    if (auto java = resolved_executable(fs::path(*home) / "bin" / "java"))
      candidates.emplace_back(*java, "JAVA_HOME");
  if (auto java = java_on_search_path()) candidates.emplace_back(*java, "PATH");
  std::vector<JavaRuntimeInfo> found;
  for (const auto& [java, source] : candidates) {
    bool listed = false;
    for (const JavaRuntimeInfo& f : found) listed = listed || f.path == java.string();
    if (listed) continue;
    // Only what answers as a Java runtime is offered: a program that fails ("error: libjvm.so
    // not found") or names no version could be picked and would never start a game.
    auto probe = probe_version(java.string(), source, PROBE_TIME_LIMIT);
    if (probe && probe->succeeded && parse_java_major(probe->info.version))
      found.push_back(std::move(probe->info));
  }
  return found;
}

}  // namespace services::java::detect
