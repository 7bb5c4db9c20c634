/*
 * Turns a drag's URI list into local paths and writes the JSON text for the page.
 * paths_of_uri_list works line by line and silently drops the lines it cannot use; payload joins
 * paths with a phase and a position. No state is kept between calls.
 */
#include "shell/file_drop.hpp"

#include <nlohmann/json.hpp>

#include "infra/utf8.hpp"

namespace shell::file_drop {
namespace {

int hex_value_of_drop(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoded text, or empty when an escape is broken or decodes to a NUL byte.
std::string decoded_drop_path(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return {};
    const int hi = hex_value_of_drop(text[i + 1]), lo = hex_value_of_drop(text[i + 2]);
    // A NUL would cut the path short wherever it is read as a C string. "%20" gives 2 * 16 + 0 =
    // 32, a space.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string_view phase_name(Phase phase) {
  switch (phase) {
    case Phase::over:
      return "over";
    case Phase::drop:
      return "drop";
    case Phase::leave:
      return "leave";
  }
  return "leave";
}

}  // namespace

std::vector<std::string> paths_of_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= uri_list.size()) {
    std::size_t end = uri_list.find('\n', start);
    // Without a final line break, start then becomes the size plus one, which ends the loop.
    if (end == std::string_view::npos) end = uri_list.size();
    std::string_view line = uri_list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view scheme = "file://";
    if (line.substr(0, scheme.size()) != scheme) continue;
    std::string_view rest = line.substr(scheme.size());
    if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') continue;
    std::string path = decoded_drop_path(rest);
    // The page gets JSON text: a name that is not UTF-8 cannot reach it intact.
    if (!path.empty() && infra::utf8::is_valid(path)) paths.push_back(std::move(path));
  }
  return paths;
}

std::string payload(Phase phase, const std::vector<std::string>& paths, int x, int y) {
  nlohmann::ordered_json p;
  p["type"] = phase_name(phase);
  p["paths"] = paths;
  p["position"] = {{"x", x}, {"y", y}};
  // dump throws on strings that are not UTF-8, so the paths must be checked beforehand, as
  // paths_of_uri_list does.
  return p.dump();
}

}  // namespace shell::file_drop
