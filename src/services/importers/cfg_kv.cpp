/*
 * Reads key=value text line by line through one shared line walker, whose callback decides whether
 * to go on. The full parse visits every line and keeps all pairs, while the single-value lookup
 * stops at its first match or at a line it cannot accept.
 */
#include "services/importers/cfg_kv.hpp"

#include "infra/text.hpp"
#include "services/importers/meta_text.hpp"

namespace services::importers {
namespace {

using infra::text::trim;

// Calls `line` for each line: split at "\n", one "\r" before it dropped. A final empty piece
// after a trailing line break is not a line. Stops when `line` answers false.
template <class F>
void for_each_line(std::string_view text, F&& line) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    // Only a "\r" that belongs to a line break is dropped; one at the very end of the text stays
    // and is left to the callers' trimming.
    if (end != std::string_view::npos && piece.ends_with('\r')) piece.remove_suffix(1);
    if (!line(piece)) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

bool is_section_header(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

}  // namespace

CfgPairs parse_cfg_kv(std::string_view text) {
  CfgPairs pairs;
  for_each_line(text, [&](std::string_view raw) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.starts_with('#')) return true;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return true;
    // Splits at the first "=", so a value may contain more of them: "a=b=c" gives "a" and "b=c".
    pairs.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    return true;
  });
  return pairs;
}

std::optional<std::string> instance_cfg_value(const std::filesystem::path& instance_folder,
                                              std::string_view key) {
  auto text =
      read_meta_text(instance_folder / "instance.cfg", infra::file_text::File::launcher_config);
  if (!text) return std::nullopt;
  std::optional<std::string> found;
  for_each_line(*text, [&](std::string_view raw) {
    const std::size_t eq = raw.find('=');
    if (eq == std::string_view::npos) {
      const std::string_view line = trim(raw);
      return line.empty() || is_section_header(line);
    }
    const std::string_view value = trim(raw.substr(eq + 1));
    // An empty value does not end the search, so a later line with the same key can still supply
    // one.
    if (infra::text::equals_ascii_ci(trim(raw.substr(0, eq)), key) && !value.empty()) {
      found = std::string(value);
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace services::importers
