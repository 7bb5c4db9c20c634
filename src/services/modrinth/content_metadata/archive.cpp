#include "services/modrinth/content_metadata/archive.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "infra/data_uri.hpp"
#include "infra/text.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_entries.hpp"
#include "json/record.hpp"
#include "services/modrinth/jar_compat.hpp"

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

// What fabric.mod.json names: the mod's title and where its icon is, each when usable.
struct FabricNames {
  std::optional<std::string> title;
  std::optional<std::string> icon_path;
};

FabricNames from_fabric_mod_json(const OpenedArchive& archive) {
  const auto bytes = archive.text("fabric.mod.json");
  if (!bytes) return {};
  const auto doc = json::parse_value(*bytes);
  if (!doc) return {};
  FabricNames names{fabric_title(*doc), std::nullopt};
  if (doc->is_object() && doc->contains("icon") && (*doc)["icon"].is_string())
    names.icon_path = infra::text::replace_all((*doc)["icon"].get<std::string>(), "\\", "/");
  return names;
}

// The displayName of a Forge or NeoForge jar.
std::optional<std::string> toml_title(const OpenedArchive& archive) {
  for (const char* name : {"META-INF/mods.toml", "META-INF/neoforge.mods.toml"}) {
    const auto bytes = archive.text(name);
    if (!bytes || !infra::utf8::is_valid(*bytes)) continue;
    if (auto title = jar_compat::scan_mods_toml(*bytes).display_name) return title;
  }
  return std::nullopt;
}

// The jar's icon: the one its fabric.mod.json names, then (for a Fabric mod with a name) an
// "assets/…/icon.png", then the common icon files.
std::optional<std::string> jar_icon(const OpenedArchive& archive, const FabricNames& fabric) {
  if (fabric.icon_path)
    if (auto uri = archive.icon(*fabric.icon_path)) return uri;
  if (fabric.title)
    if (auto found = archive.assets_icon()) return std::move(found->second);
  for (const char* common : {"logo.png", "icon.png"})
    if (archive.lists(common))
      if (auto uri = archive.icon(common)) return uri;
  // A Fabric mod with a name has had its assets looked through above.
  if (!fabric.title)
    if (auto found = archive.assets_icon()) return std::move(found->second);
  return std::nullopt;
}

// The jar's own name is its title whether or not an icon is found beside it.
ExtractedMetadata extract_from_archive(const OpenedArchive& archive, std::string_view category) {
  if ((category == "resourcepacks" || category == "shaderpacks") && archive.lists("pack.png"))
    if (auto uri = archive.icon("pack.png")) return {std::nullopt, std::move(uri)};
  const FabricNames fabric = from_fabric_mod_json(archive);
  auto title = fabric.title ? fabric.title : toml_title(archive);
  return {std::move(title), jar_icon(archive, fabric)};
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
