/*
 * Judges from a mod jar's own metadata whether it fits a Minecraft version. The Fabric manifest is
 * asked first, and the two TOML files only when it yields no verdict. Each source goes through the
 * same steps: read the entry, pull out the range text, parse it, and compare it with the game
 * version. Decisions are optional booleans, where none means "cannot tell" and is kept apart from
 * false, because only none lets the next source be tried.
 */
#include "services/modrinth/jar_compat.hpp"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_entries.hpp"
#include "json/record.hpp"

namespace services::modrinth::jar_compat {
namespace {

namespace text = infra::text;
using Decision = std::optional<bool>;

// Empty text is refused, so the missing number in "1." does not pass as one.
bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A whole unsigned 32-bit decimal number, as a standard unsigned parse reads it (one leading
// "+" allowed).
std::optional<std::uint32_t> whole_u32(std::string_view piece, bool plus_allowed) {
  if (plus_allowed && piece.starts_with('+')) piece.remove_prefix(1);
  if (!all_digits(piece)) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // A number too large is refused, not wrapped: 4294967296 gives none.
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Empty pieces are kept, so "1..2" gives three, and there is at least one piece even for empty
// input, which lets parse_mc_version read pieces[0] unchecked. The pieces are views into the
// caller's text and must not outlive it.
std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const auto at = s.find(separator);
    pieces.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    s.remove_prefix(at + 1);
  }
}

bool same_minor(const McVersion& a, const McVersion& b) {
  return a.major == b.major && a.minor == b.minor;
}

// One predicate token of a Fabric range; none when it is not one.
Decision fabric_token(std::string_view token, const McVersion& g) {
  // The two-character operators must stand before their one-character prefixes: were ">" tried
  // first on ">=1.20", "=1.20" would be left, which does not parse as a version.
  static constexpr std::string_view kOperators[] = {">=", "<=", ">", "<", "=", "^", "~"};
  for (const std::string_view op : kOperators) {
    if (!token.starts_with(op)) continue;
    const auto v = parse_mc_version(token.substr(op.size()));
    if (!v) return std::nullopt;
    if (op == ">=") return g >= *v;
    if (op == "<=") return g <= *v;
    if (op == ">") return g > *v;
    if (op == "<") return g < *v;
    if (op == "=") return g == *v;
    // A caret takes every later version of the same major, a tilde of the same minor.
    if (op == "^") return g.major == v->major && g >= *v;
    // Major and minor are equal here, so the patch decides: "~1.20.2" takes 1.20.4 but neither
    // 1.20.1 nor 1.21.
    return same_minor(g, *v) && g.patch >= v->patch;
  }
  // A token with no operator, such as "||", makes the whole range undecided.
  return std::nullopt;
}

bool is_ascii_space(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

std::vector<std::string_view> split_blanks(std::string_view s) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_ascii_space(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !is_ascii_space(s[i])) ++i;
    if (i > start) tokens.push_back(s.substr(start, i - start));
  }
  return tokens;
}

std::vector<std::string_view> text_lines(std::string_view s) {
  auto lines = split(s, '\n');
  for (auto& line : lines)
    if (line.ends_with('\r')) line.remove_suffix(1);
  return lines;
}

std::string_view strip_all(std::string_view s, char ch) {
  while (s.starts_with(ch)) s.remove_prefix(1);
  while (s.ends_with(ch)) s.remove_suffix(1);
  return s;
}

// The value of a `key = "value"` line once the key is cut off; empty when there is none.
std::string cleaned_value_after(std::string_view trimmed_line, std::string_view key) {
  // For versionRange = "[1.20,)" the steps leave = "[1.20,)", then "[1.20,)" in its quotes, then
  // the bare [1.20,).
  std::string_view v = text::trim(trimmed_line.substr(key.size()));
  while (v.starts_with('=')) v.remove_prefix(1);
  v = text::trim(v);
  v = strip_all(v, '"');
  v = strip_all(v, '\'');
  return std::string(text::trim(v));
}

std::optional<std::string> key_value(std::string_view line, std::string_view key) {
  const std::string_view trimmed = text::trim(line);
  if (!trimmed.starts_with(key)) return std::nullopt;
  std::string value = cleaned_value_after(trimmed, key);
  // An empty value counts as no value, so callers go on to later lines.
  if (value.empty()) return std::nullopt;
  return value;
}

std::size_t find_ascii_ci(std::string_view haystack, std::string_view needle, std::size_t from) {
  // The bound is written as a sum because the sizes are unsigned: subtracting a longer needle from
  // a shorter haystack would wrap around.
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i)
    if (text::equals_ascii_ci(haystack.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// The end of a window cut at `end`, moved back to the start of a character it would split.
std::size_t char_boundary_at_or_before(std::string_view s, std::size_t end) {
  while (end > 0 && end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return end;
}

// Finds a "modId" line that names minecraft and takes the first versionRange from there on, within
// 12 lines and 400 bytes. The comparison of the id ignores ASCII case.
std::optional<std::string> minecraft_range_in_toml(std::string_view toml) {
  constexpr std::size_t kWindowBytes = 400;
  constexpr std::size_t kWindowLines = 12;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = find_ascii_ci(toml, "modid", from);
    if (at == std::string_view::npos) return std::nullopt;
    // Stepping past the five letters of "modid" before any continue keeps the search moving;
    // otherwise the id line of another mod would be found again forever.
    from = at + 5;
    // On a last line without a newline, find gives npos, and the count stays large enough for
    // substr to take all that is left.
    const std::string_view candidate = toml.substr(at, toml.find('\n', at) - at);
    if (find_ascii_ci(candidate, "minecraft", 0) == std::string_view::npos) continue;
    const std::size_t end =
        char_boundary_at_or_before(toml, std::min(toml.size(), at + kWindowBytes));
    const auto lines = text_lines(toml.substr(at, end - at));
    for (std::size_t i = 0; i < lines.size() && i < kWindowLines; ++i)
      if (auto range = key_value(lines[i], "versionRange")) return range;
  }
}

// Each fact may be absent on its own; a name without a range gives no verdict.
struct FabricFacts {
  std::optional<std::string> name;
  std::optional<std::string> range;
};

// A value that is not text, such as an array of ranges, is treated like a missing one.
std::optional<std::string> trimmed_string(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string_view trimmed = text::trim(value.get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// None means the bytes are not JSON. Valid JSON without a usable "depends" still returns what was
// found.
std::optional<FabricFacts> fabric_facts(std::string_view bytes) {
  auto doc = json::parse_value(bytes);
  if (!doc) return std::nullopt;
  FabricFacts facts;
  if (doc->is_object() && doc->contains("name")) facts.name = trimmed_string((*doc)["name"]);
  if (!doc->is_object() || !doc->contains("depends")) return facts;
  const nlohmann::json& depends = (*doc)["depends"];
  if (!depends.is_object()) return facts;
  if (depends.contains("minecraft")) facts.range = trimmed_string(depends["minecraft"]);
  if (facts.range) return facts;
  // The exact key "minecraft" has been tried and wins; this pass accepts another spelling such as
  // "Minecraft" and stops at the first one holding a string.
  for (const auto& [key, value] : depends.items()) {
    if (!text::equals_ascii_ci(key, "minecraft") || !value.is_string()) continue;
    facts.range = trimmed_string(value);
    break;
  }
  return facts;
}

// A missing manifest, an unreadable range and an unparsed game version all end as none, which
// sends the caller on to the TOML files.
std::optional<JarCompatVerdict> fabric_verdict(const std::filesystem::path& jar,
                                               const std::optional<McVersion>& game) {
  const auto bytes =
      infra::zip_entries::read_entry(jar, "fabric.mod.json", infra::zip_entries::MAX_TEXT_BYTES);
  if (!bytes) return std::nullopt;
  const auto facts = fabric_facts(*bytes);
  if (!facts || !facts->range || !game) return std::nullopt;
  const auto decision = fabric_range_supports(*facts->range, *game);
  if (!decision) return std::nullopt;
  return JarCompatVerdict{*decision, facts->name};
}

}  // namespace

// Needs at least a major and a minor number; pieces after the third are ignored. "v1.20.1-rc1"
// reads as 1.20.1 and "1.20" as 1.20.0, while "1" and "24w14a" give none.
std::optional<McVersion> parse_mc_version(std::string_view input) {
  std::string_view s = text::trim(input);
  while (s.starts_with('v')) s.remove_prefix(1);
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  const auto pieces = split(s, '.');
  const auto major = whole_u32(pieces[0], false);
  if (!major || pieces.size() < 2) return std::nullopt;
  const auto minor = whole_u32(pieces[1], true);
  if (!minor) return std::nullopt;
  McVersion version{*major, *minor, 0};
  if (pieces.size() >= 3) {
    const std::string_view third = pieces[2];
    // The patch is the leading run of digits. When the piece is all digits the search gives npos,
    // which min cuts to the piece's length. An empty run, as in "1.20.x", leaves the patch at 0.
    const std::size_t run = std::min(third.find_first_not_of("0123456789"), third.size());
    version.patch = whole_u32(third.substr(0, run), false).value_or(0);
  }
  return version;
}

Decision fabric_range_supports(std::string_view range, const McVersion& g) {
  if (range == "*") return true;
  // "1.20.x" is read as 1.20 and takes every patch of it. "1.x" leaves only "1", which does not
  // parse, so it is undecided.
  if (range.size() >= 2 && (range.ends_with(".x") || range.ends_with(".X"))) {
    const auto v = parse_mc_version(range.substr(0, range.size() - 2));
    if (!v) return std::nullopt;
    return same_minor(g, *v);
  }
  if (range.find_first_not_of("0123456789.") == std::string_view::npos) {
    const auto v = parse_mc_version(range);
    if (!v) return std::nullopt;
    // The number of pieces has to be counted in the text, since "1.20" and "1.20.0" parse alike:
    // the first takes 1.20.4, the second only 1.20.0.
    if (split(range, '.').size() == 2) return same_minor(g, *v);
    return g == *v;
  }
  // Every token must hold: ">=1.20 <1.21" takes 1.20.4 and refuses 1.21. The loop runs on after a
  // token fails, so an unreadable one later still turns the answer into none.
  bool all_hold = true;
  for (const auto token : split_blanks(range)) {
    const auto holds = fabric_token(token, g);
    if (!holds) return std::nullopt;
    all_hold = all_hold && *holds;
  }
  return all_hold;
}

namespace {

// The bracketed sets of a range, "[1.20,1.20.6],[1.21,)" holding two; none when anything but one
// comma stands between two sets. Text that is no set at all comes back whole, as one.
std::optional<std::vector<std::string_view>> maven_sets(std::string_view range) {
  std::vector<std::string_view> sets;
  for (;;) {
    const auto close = range.find_first_of("])");
    // The last set, or text with no closing bracket, is kept as it is; maven_set_supports checks
    // its form.
    if (close == std::string_view::npos || close + 1 == range.size()) {
      sets.push_back(range);
      return sets;
    }
    sets.push_back(range.substr(0, close + 1));
    range = text::trim(range.substr(close + 1));
    if (!range.starts_with(',')) return std::nullopt;
    range = text::trim(range.substr(1));
  }
}

// Answers for one bracketed set. Text without brackets, a bare "1.20" included, is undecided; the
// length check comes first so that front and back are not called on empty text.
Decision maven_set_supports(std::string_view range, const McVersion& g) {
  if (range.size() < 3 || !(range.front() == '[' || range.front() == '(') ||
      !(range.back() == ']' || range.back() == ')'))
    return std::nullopt;
  const bool lower_inclusive = range.front() == '[';
  const bool upper_inclusive = range.back() == ']';
  const std::string_view inner = range.substr(1, range.size() - 2);
  const auto comma = inner.find(',');
  // Without a comma the set names one exact version: "[1.20.1]" takes 1.20.1 alone.
  if (comma == std::string_view::npos) {
    const auto v = parse_mc_version(inner);
    if (!v) return std::nullopt;
    return g == *v;
  }
  const std::string_view lower_text = inner.substr(0, comma);
  const std::string_view upper_text = inner.substr(comma + 1);
  // A blank side is an open bound, so "(,1.21)" takes everything below 1.21.
  if (!text::trim(lower_text).empty()) {
    const auto lower = parse_mc_version(lower_text);
    if (!lower) return std::nullopt;
    // A game under the lower bound is refused before the upper bound is parsed, so an unreadable
    // upper bound matters only to games that pass this test.
    if (lower_inclusive ? g < *lower : g <= *lower) return false;
  }
  if (text::trim(upper_text).empty()) return true;
  const auto upper = parse_mc_version(upper_text);
  if (!upper) return std::nullopt;
  // "[1.20,1.21)" takes 1.20.6 and refuses 1.21, which "[1.20,1.21]" would take.
  return upper_inclusive ? g <= *upper : g < *upper;
}

}  // namespace

Decision maven_range_supports(std::string_view range, const McVersion& g) {
  if (range == "*") return true;
  const auto sets = maven_sets(range);
  if (!sets) return std::nullopt;
  // A union: the game fits when it fits one of the sets.
  bool undecided = false;
  for (const std::string_view set : *sets) {
    const auto fits = maven_set_supports(set, g);
    if (fits && *fits) return true;
    undecided = undecided || !fits;
  }
  // One fitting set outweighs unreadable ones, but a plain no needs every set to have been read.
  if (undecided) return std::nullopt;
  return false;
}

// The name is the first non-empty displayName in the whole text, found independently of the range.
TomlFacts scan_mods_toml(std::string_view toml) {
  TomlFacts facts;
  for (const auto line : text_lines(toml))
    if ((facts.display_name = key_value(line, "displayName"))) break;
  facts.minecraft_range = minecraft_range_in_toml(toml);
  return facts;
}

std::optional<JarCompatVerdict> jar_supports_game_version(const std::filesystem::path& jar,
                                                          std::string_view game_version) {
  const auto game = parse_mc_version(game_version);
  // This tests whether there is a verdict, not what it says: a Fabric "no" is final as well.
  if (auto verdict = fabric_verdict(jar, game)) return verdict;
  for (const char* name : {"META-INF/mods.toml", "META-INF/neoforge.mods.toml"}) {
    const auto bytes =
        infra::zip_entries::read_entry(jar, name, infra::zip_entries::MAX_TEXT_BYTES);
    if (!bytes || !infra::utf8::is_valid(*bytes)) continue;
    const TomlFacts facts = scan_mods_toml(*bytes);
    // A file without a usable range does not end the search; the next name is tried.
    if (!facts.minecraft_range || !game) continue;
    if (const auto decision = maven_range_supports(*facts.minecraft_range, *game))
      return JarCompatVerdict{*decision, facts.display_name};
  }
  return std::nullopt;
}

}  // namespace services::modrinth::jar_compat
