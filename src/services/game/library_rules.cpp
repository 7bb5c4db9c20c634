/*
 * Decides which libraries of a version description this host uses and picks the artifact with
 * their native code. The host is passed in as data, so the same rules can be evaluated for another
 * machine. A second group of functions takes coordinates and version texts apart; the intermediary
 * library is built from the same path function that callers use. Character classes (letter, digit,
 * other) serve both the architecture match and the version comparison.
 */
#include "services/game/library_rules.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

#include "infra/endpoints.hpp"
#include "infra/text.hpp"

namespace services::game::library_rules {

namespace {

enum class CharClass : std::uint8_t { letter, digit, other };

// Only ASCII letters and digits count, whatever the locale; each byte of a multi-byte UTF-8
// character is "other" and therefore separates version pieces.
CharClass class_of(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return CharClass::letter;
  if (c >= '0' && c <= '9') return CharClass::digit;
  return CharClass::other;
}

bool is_alnum(char c) { return class_of(c) != CharClass::other; }

// Runs of letters and digits stay together: "1.20.1-rc1" gives 1, 20, 1 and rc1. Leading, trailing
// and repeated separators make no empty piece. The views point into the argument, which must
// outlive them.
std::vector<std::string_view> version_pieces(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !is_alnum(text[i])) ++i;
    const std::size_t begin = i;
    while (i < text.size() && is_alnum(text[i])) ++i;
    if (i > begin) pieces.push_back(text.substr(begin, i - begin));
  }
  return pieces;
}

std::optional<std::uint64_t> as_number(std::string_view piece) {
  for (char c : piece)
    if (class_of(c) != CharClass::digit) return std::nullopt;
  std::uint64_t value = 0;
  const auto r = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // A run of digits too large for 64 bits is no number either, so the caller compares it as bytes.
  if (r.ec != std::errc{} || r.ptr != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::pair<std::string_view, std::string_view> os_info(const platform::Host& host) {
  return {host.os_name, host.arch};
}

// For "64" on x86_64 the tail starts at 4, and the "_" before it differs in class from "6", so it
// matches. For "4" the character before is the digit "6", so it does not.
bool arch_matches(std::string_view rule_arch, std::string_view host_arch) {
  if (!host_arch.ends_with(rule_arch)) return false;
  const std::size_t start = host_arch.size() - rule_arch.size();
  // Both cases must leave before the comparison below: a full match has no character before the
  // tail, and an empty rule has none in it.
  if (start == 0 || rule_arch.empty()) return true;
  // The tail must begin a word: a change between letters, digits and separators.
  return class_of(host_arch[start - 1]) != class_of(host_arch[start]);
}

bool os_rule_matches(const OsRule& os, const platform::Host& host) {
  if (os.name && *os.name != host.os_name) return false;
  if (os.arch && !arch_matches(*os.arch, host.arch)) return false;
  return true;
}

// A matching disallow decides at once, wherever it stands, while an allow is only remembered
// because a later disallow may still overrule it. When no rule matches the host the answer is no.
// A rule without an os condition matches every host, and an unknown action has no effect.
bool library_applies(const Library& library, const platform::Host& host) {
  if (library.rules.empty()) return true;
  bool allowed = false;
  for (const auto& rule : library.rules) {
    if (rule.os && !os_rule_matches(*rule.os, host)) continue;
    if (rule.action == "allow")
      allowed = true;
    else if (rule.action == "disallow")
      return false;
  }
  return allowed;
}

// The host's own candidate names are tried first, in their order, and the name from the library's
// natives map comes last. The result points into the library, so it is valid only while that
// library and its classifiers stay unchanged.
const LibraryArtifact* resolve_native_artifact(const Library& library, const platform::Host& host) {
  const auto& classifiers = library.downloads.classifiers;
  if (!classifiers) return nullptr;
  std::vector<std::string> candidates(host.native_classifier_candidates.begin(),
                                      host.native_classifier_candidates.end());
  if (library.natives) {
    if (auto own = library.natives->find(std::string(host.os_name));
        own != library.natives->end() && own->second.is_string())
      candidates.push_back(
          infra::text::replace_all(own->second.get<std::string>(), "${arch}", host.natives_arch));
  }
  // Trying a repeated name again cannot change the answer, so no de-duplication is needed.
  for (const auto& name : candidates)
    if (auto found = classifiers->find(name); found != classifiers->end()) return &found->second;
  return nullptr;
}

// Both hyphens are needed: "lib/Foo-Natives-Linux.JAR" matches, "natives-linux.jar" does not.
bool is_probably_native_jar_path(std::string_view path) {
  std::string normal(path);
  for (char& c : normal) {
    if (c == '\\')
      c = '/';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return normal.ends_with(".jar") && normal.find("-natives-") != std::string::npos;
}

// The views point into the coordinate, so its text must outlive the result.
std::optional<LibraryCoords> parse_library_coords(std::string_view coordinate) {
  const auto first = coordinate.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = coordinate.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  LibraryCoords coords{coordinate.substr(0, first),
                       coordinate.substr(first + 1, second - first - 1),
                       coordinate.substr(second + 1)};
  if (coords.group.empty() || coords.artifact.empty() || coords.version.empty())
    return std::nullopt;
  return coords;
}

std::string fabric_library_path(std::string_view coordinate) {
  const auto first = coordinate.find(':');
  const auto second = first == std::string_view::npos ? first : coordinate.find(':', first + 1);
  if (second == std::string_view::npos) return std::string(coordinate) + ".jar";
  std::string group(coordinate.substr(0, first));
  for (char& c : group)
    if (c == '.') c = '/';
  const std::string_view artifact = coordinate.substr(first + 1, second - first - 1);
  const std::string_view version = coordinate.substr(second + 1);
  std::string path;
  // An upper bound that avoids regrowth: the group appears once, artifact and version twice, and
  // the slashes, hyphen and ".jar" add 8 characters.
  path.reserve(coordinate.size() * 2 + 8);
  path.append(group).append("/").append(artifact).append("/").append(version).append("/");
  path.append(artifact).append("-").append(version).append(".jar");
  return path;
}

// The first differing piece decides: "1.9" comes before "1.10" because 9 < 10. Equal does not mean
// the same text: "1.20" and "1.20.0" are equal, as the missing piece counts as "0". That "0" also
// meets words: "1.0" against "1.0-rc1" compares "0" with "rc1" as bytes, so "1.0" comes first.
std::strong_ordering compare_version_like(std::string_view a, std::string_view b) {
  const auto left = version_pieces(a);
  const auto right = version_pieces(b);
  const std::size_t count = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view x = i < left.size() ? left[i] : "0";
    const std::string_view y = i < right.size() ? right[i] : "0";
    std::strong_ordering order = std::strong_ordering::equal;
    const auto nx = as_number(x);
    const auto ny = as_number(y);
    if (nx && ny)
      order = *nx <=> *ny;
    else
      order = x <=> y;
    if (order != 0) return order;
  }
  return std::strong_ordering::equal;
}

// Only the exact name counts as present; an intermediary entry for another game version neither
// stops the append nor is removed.
void ensure_fabric_intermediary_library(std::vector<Library>& libraries,
                                        std::string_view game_version) {
  const std::string coordinate = "net.fabricmc:intermediary:" + std::string(game_version);
  for (const Library& library : libraries)
    if (library.name == coordinate) return;
  Library intermediary;
  intermediary.name = coordinate;
  std::string path = fabric_library_path(coordinate);
  // The address must be built before the path is moved into the artifact below.
  std::string url = infra::endpoints::url(infra::endpoints::FABRIC_MAVEN) + "/" + path;
  intermediary.downloads.artifact =
      LibraryArtifact{std::move(path), std::move(url), std::nullopt, 0};
  libraries.push_back(std::move(intermediary));
}

}  // namespace services::game::library_rules
