/*
 * Keeps the resource pack lists in options.txt, each one line with a prefix and a JSON array of
 * ids. An edit reads the whole file into lines, changes the list line and writes all lines back,
 * so other settings pass through untouched. The functions on id lists are pure and return a new
 * list; a caller combines them with the read and write functions. They share one mapping from id
 * to file name, which tells packs in files from built-in and other ids.
 */
#include "services/game/options_txt/resource_packs.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <system_error>

#include "infra/file_text.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/options_txt/properties.hpp"

namespace services::game::options_txt {

namespace fs = std::filesystem;
using infra::text::trim;

namespace {

constexpr std::string_view kPrefix = "resourcePacks:";
// The packs the game keeps on although they were made for another version.
constexpr std::string_view kIncompatiblePrefix = "incompatibleResourcePacks:";
constexpr std::string_view kFilePrefix = "file/";
constexpr std::array<std::string_view, 4> kBuiltIn = {"vanilla", "high_contrast", "programmer_art",
                                                      "black_and_white"};

// The comparison minds case and starts at the beginning of the line, so the incompatible list is
// not taken for the main one.
bool is_list_line(std::string_view line, std::string_view prefix) {
  return trim(line).starts_with(prefix);
}

// All or nothing: a single item that is not text makes the whole array unreadable. Broken JSON
// gives a discarded value, which is not an array.
std::optional<PackIds> parse_id_array(const std::string& text) {
  const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) return std::nullopt;
  PackIds ids;
  for (const auto& item : doc) {
    if (!item.is_string()) return std::nullopt;
    ids.push_back(item.get<std::string>());
  }
  return ids;
}

std::expected<std::vector<std::string>, std::string> read_lines(const fs::path& options_txt) {
  std::error_code ec;
  // A missing file reads as no lines, so a later write creates it with just the list.
  if (!fs::is_regular_file(options_txt, ec)) return std::vector<std::string>{};
  auto text = infra::file_text::read_text(options_txt, infra::file_text::File::game_settings);
  if (!text) return std::unexpected("Не удалось прочитать options.txt: " + text.error());
  return split_lines(*text);
}

// The first readable list line wins; an unreadable one is passed over, and with none left the list
// is empty. A prefix with nothing after it is a readable empty list and ends the search.
PackIds ids_of_list(const std::vector<std::string>& lines, std::string_view prefix) {
  for (const std::string& line : lines) {
    if (!is_list_line(line, prefix)) continue;
    std::string rest(trim(trim(line).substr(prefix.size())));
    if (rest.empty()) return PackIds{};
    if (auto ids = parse_id_array(rest)) return std::move(*ids);
    // Second try for arrays in single quotes, such as ['vanilla']. It must come after the strict
    // parse, because it would also change the apostrophe in a valid ["file/Bob's.zip"].
    std::replace(rest.begin(), rest.end(), '\'', '"');
    if (auto ids = parse_id_array(rest)) return std::move(*ids);
  }
  return PackIds{};
}

// The first line of the list replaced (or one appended).
std::expected<void, std::string> put_list(std::vector<std::string>& lines, std::string_view prefix,
                                          const PackIds& ids) {
  std::string array;
  try {
    // Serializing throws on text that is not valid UTF-8, which a file name can contain; the
    // exception becomes an error text here.
    array = nlohmann::json(ids).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected("Не удалось сериализовать " +
                           std::string(prefix.substr(0, prefix.size() - 1)) + ": " + e.what());
  }
  const std::string new_line = std::string(prefix) + array;
  // Later lines with the same prefix stay in the file, but the new first line is readable and so
  // hides them from the next read.
  auto found = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return is_list_line(line, prefix); });
  if (found != lines.end())
    *found = new_line;
  else
    lines.push_back(new_line);
  return {};
}

std::expected<void, std::string> write_lines(const fs::path& options_txt,
                                             const std::vector<std::string>& lines) {
  std::string text;
  // Every line gets a line feed, the last one too, and CRLF files come out with LF.
  for (const std::string& line : lines) text += line + "\n";
  return write_whole_file(options_txt, text, "Не удалось записать options.txt: ");
}

}  // namespace

std::expected<PackIds, std::string> read_resource_packs(const fs::path& options_txt) {
  return ids_of_list(TRY(read_lines(options_txt)), kPrefix);
}

std::expected<void, std::string> write_resource_packs(const fs::path& options_txt,
                                                      const PackIds& ids) {
  auto lines = TRY(read_lines(options_txt));
  TRY(put_list(lines, kPrefix, ids));
  return write_lines(options_txt, lines);
}

// Both lists are edited in memory and written once, so the file never holds the new name in only
// one of them. A list that does not name the pack is not rewritten, and without any change the
// file is not touched.
std::expected<void, std::string> rename_resource_pack(const fs::path& options_txt,
                                                      std::string_view from, std::string_view to) {
  auto lines = TRY(read_lines(options_txt));
  bool changed = false;
  for (std::string_view prefix : {kPrefix, kIncompatiblePrefix}) {
    const PackIds ids = ids_of_list(lines, prefix);
    const PackIds renamed = rename_resource_pack_in_options(ids, from, to);
    if (renamed == ids) continue;
    TRY(put_list(lines, prefix, renamed));
    changed = true;
  }
  if (!changed) return {};
  return write_lines(options_txt, lines);
}

std::optional<std::string> resource_pack_filename_from_options_id(std::string_view id) {
  const std::string_view trimmed = trim(id);
  // Built-in packs have no file, so they give none, as does an id with a "/" but without the file
  // prefix below. A bare "a.zip" is accepted as a file name just like "file/a.zip".
  if (trimmed.empty() || std::ranges::find(kBuiltIn, trimmed) != kBuiltIn.end())
    return std::nullopt;
  if (trimmed.starts_with(kFilePrefix)) {
    const std::string_view rest = trimmed.substr(kFilePrefix.size());
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
  }
  if (trimmed.find('/') != std::string_view::npos) return std::nullopt;
  return std::string(trimmed);
}

bool resource_pack_enabled_in_options(const PackIds& ids, std::string_view name) {
  return std::ranges::any_of(ids, [&](const std::string& id) {
    // An id without a file name never equals the name, so asking for "vanilla" answers no even
    // when it is listed.
    return resource_pack_filename_from_options_id(id) == name;
  });
}

PackIds add_resource_pack_to_options(const PackIds& ids, std::string_view name) {
  const std::string id = std::string(kFilePrefix) + std::string(name);
  PackIds out = ids;
  // An id already in the list keeps its place; a new one goes to the end.
  if (std::ranges::find(out, id) == out.end()) out.push_back(id);
  return out;
}

PackIds remove_resource_pack_from_options(const PackIds& ids, std::string_view name) {
  PackIds out;
  for (const std::string& id : ids)
    if (resource_pack_filename_from_options_id(id) != name) out.push_back(id);
  return out;
}

PackIds rename_resource_pack_in_options(const PackIds& ids, std::string_view from,
                                        std::string_view to) {
  const std::string id = std::string(kFilePrefix) + std::string(to);
  PackIds out;
  for (const std::string& current : ids) {
    const std::string& kept =
        resource_pack_filename_from_options_id(current) == from ? id : current;
    // Avoids a double entry when the new name is already listed: renaming a to b in file/a, file/b
    // leaves one file/b, at the earlier place. Repeats of other ids are kept.
    if (kept != id || std::ranges::find(out, id) == out.end()) out.push_back(kept);
  }
  return out;
}

// Ids that are not file packs come first, in their present order, then the ordered names from last
// to first. With vanilla, file/x as current and A, B as ordered, the result is vanilla, file/B,
// file/A. A file pack absent from the ordered names, here x, is dropped and thereby switched off.
PackIds merge_resource_pack_order(const PackIds& current, const std::vector<std::string>& ordered) {
  PackIds out;
  for (const std::string& id : current)
    if (!resource_pack_filename_from_options_id(id)) out.push_back(id);
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
    out.push_back(std::string(kFilePrefix) + *it);
  return out;
}

}  // namespace services::game::options_txt
