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
constexpr std::string_view kFilePrefix = "file/";
constexpr std::array<std::string_view, 4> kBuiltIn = {"vanilla", "high_contrast", "programmer_art",
                                                      "black_and_white"};

bool is_pack_line(std::string_view line) { return trim(line).starts_with(kPrefix); }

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
  if (!fs::is_regular_file(options_txt, ec)) return std::vector<std::string>{};
  auto text = infra::file_text::read_text(options_txt, infra::file_text::File::game_settings);
  if (!text) return std::unexpected("Не удалось прочитать options.txt: " + text.error());
  return split_lines(*text);
}

}  // namespace

std::expected<PackIds, std::string> read_resource_packs(const fs::path& options_txt) {
  auto lines = TRY(read_lines(options_txt));
  for (const std::string& line : lines) {
    if (!is_pack_line(line)) continue;
    std::string rest(trim(trim(line).substr(kPrefix.size())));
    if (rest.empty()) return PackIds{};
    if (auto ids = parse_id_array(rest)) return std::move(*ids);
    std::replace(rest.begin(), rest.end(), '\'', '"');
    if (auto ids = parse_id_array(rest)) return std::move(*ids);
  }
  return PackIds{};
}

std::expected<void, std::string> write_resource_packs(const fs::path& options_txt,
                                                      const PackIds& ids) {
  auto lines = TRY(read_lines(options_txt));
  std::string array;
  try {
    array = nlohmann::json(ids).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string("Не удалось сериализовать resourcePacks: ") + e.what());
  }
  const std::string new_line = std::string(kPrefix) + array;
  auto found = std::find_if(lines.begin(), lines.end(), is_pack_line);
  if (found != lines.end())
    *found = new_line;
  else
    lines.push_back(new_line);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return write_whole_file(options_txt, text, "Не удалось записать options.txt: ");
}

std::optional<std::string> resource_pack_filename_from_options_id(std::string_view id) {
  const std::string_view trimmed = trim(id);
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
    return resource_pack_filename_from_options_id(id) == name;
  });
}

PackIds add_resource_pack_to_options(const PackIds& ids, std::string_view name) {
  const std::string id = std::string(kFilePrefix) + std::string(name);
  PackIds out = ids;
  if (std::ranges::find(out, id) == out.end()) out.push_back(id);
  return out;
}

PackIds remove_resource_pack_from_options(const PackIds& ids, std::string_view name) {
  PackIds out;
  for (const std::string& id : ids)
    if (resource_pack_filename_from_options_id(id) != name) out.push_back(id);
  return out;
}

PackIds merge_resource_pack_order(const PackIds& current, const std::vector<std::string>& ordered) {
  PackIds out;
  for (const std::string& id : current)
    if (!resource_pack_filename_from_options_id(id)) out.push_back(id);
  for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
    out.push_back(std::string(kFilePrefix) + *it);
  return out;
}

}  // namespace services::game::options_txt
