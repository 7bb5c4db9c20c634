#include "services/modrinth/content_metadata/archive.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "infra/data_uri.hpp"
#include "infra/text.hpp"
#include "infra/zip_entries.hpp"
#include "json/record.hpp"

namespace services::modrinth::content_metadata {
namespace {

namespace fs = std::filesystem;
namespace zip = infra::zip_entries;
using Names = std::vector<std::string>;

class OpenedArchive {
 public:
  OpenedArchive(const fs::path& file, Names names) : file_(file), names_(std::move(names)) {}

  bool lists(std::string_view name) const {
    return std::find(names_.begin(), names_.end(), name) != names_.end();
  }
  // The icon stored under `name` as a data URI; none when it is missing, empty or too large.
  std::optional<std::string> icon(std::string_view name) const {
    const auto bytes = zip::read_entry(file_, name, zip::MAX_ICON_BYTES);
    if (!bytes) return std::nullopt;
    return bytes_to_data_uri(*bytes, name);
  }
  std::optional<std::string> text(std::string_view name) const {
    return zip::read_entry(file_, name, zip::MAX_TEXT_BYTES);
  }
  // The first "assets/…/icon.png" (or "assets/icon.png") that reads.
  std::optional<std::pair<std::string, std::string>> assets_icon() const {
    for (const auto& name : names_) {
      if (!name.starts_with("assets/") || !name.ends_with("/icon.png")) continue;
      if (auto uri = icon(name)) return std::pair{name, std::move(*uri)};
    }
    return std::nullopt;
  }

 private:
  const fs::path& file_;
  Names names_;
};

std::optional<std::string> fabric_title(const nlohmann::json& doc) {
  if (!doc.is_object() || !doc.contains("name") || !doc["name"].is_string()) return std::nullopt;
  const std::string_view trimmed = infra::text::trim(doc["name"].get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<ExtractedMetadata> from_fabric_mod_json(const OpenedArchive& archive) {
  const auto bytes = archive.text("fabric.mod.json");
  if (!bytes) return std::nullopt;
  const auto doc = json::parse_value(*bytes);
  if (!doc) return std::nullopt;
  const auto title = fabric_title(*doc);
  if (doc->is_object() && doc->contains("icon") && (*doc)["icon"].is_string()) {
    const std::string path = infra::text::replace_all((*doc)["icon"].get<std::string>(), "\\", "/");
    if (auto uri = archive.icon(path)) return ExtractedMetadata{title, std::move(uri)};
  }
  if (!title) return std::nullopt;
  if (auto found = archive.assets_icon()) return ExtractedMetadata{title, std::move(found->second)};
  return std::nullopt;
}

ExtractedMetadata extract_from_archive(const OpenedArchive& archive, std::string_view category) {
  if ((category == "resourcepacks" || category == "shaderpacks") && archive.lists("pack.png"))
    if (auto uri = archive.icon("pack.png")) return {std::nullopt, std::move(uri)};
  if (auto fabric = from_fabric_mod_json(archive)) return std::move(*fabric);
  for (const char* common : {"logo.png", "icon.png"})
    if (archive.lists(common))
      if (auto uri = archive.icon(common)) return {std::nullopt, std::move(uri)};
  if (auto found = archive.assets_icon()) return {std::nullopt, std::move(found->second)};
  return {};
}

}  // namespace

ExtractedMetadata extract_metadata_from_file(const fs::path& file, std::string_view category) {
  auto names = zip::entry_names(file);
  if (!names) return {};
  return extract_from_archive(OpenedArchive(file, std::move(*names)), category);
}

std::optional<std::string> bytes_to_data_uri(std::string_view bytes, std::string_view name) {
  if (bytes.empty()) return std::nullopt;
  const fs::path last = fs::path(std::string(name)).filename();
  return infra::data_uri::encode(infra::data_uri::image_media_type(last), bytes);
}

}  // namespace services::modrinth::content_metadata
