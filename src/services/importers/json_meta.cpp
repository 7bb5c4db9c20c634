// The metadata files of ATLauncher, the CurseForge app and GDLauncher, read as JSON documents
// of the members the import uses.
#include <initializer_list>
#include <vector>

#include "infra/text.hpp"
#include "json/kept_members.hpp"
#include "services/importers/instance_meta.hpp"
#include "services/importers/meta_text.hpp"

namespace services::importers {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The members on `paths` of a JSON file, or none when it cannot be read or parsed. Only those
// are kept while it is read: the CurseForge app's file lists every installed mod besides.
std::optional<Json> read_json(const fs::path& file, const std::vector<json::KeyPath>& paths) {
  auto text = read_meta_text(file, infra::file_text::File::launcher_instance);
  if (!text) return std::nullopt;
  auto doc = json::parse_kept_members(*text, paths);
  if (!doc) return std::nullopt;
  return std::move(*doc);
}

const std::vector<json::KeyPath> kAtLauncherMembers = {{"launcher", "name"},
                                                       {"name"},
                                                       {"id"},
                                                       {"launcher", "version", "minecraft"},
                                                       {"minecraftVersion"},
                                                       {"launcher", "loaderVersion", "type"},
                                                       {"launcher", "loaderVersion", "version"},
                                                       {"loaderVersion", "type"},
                                                       {"loaderVersion", "version"}};
const std::vector<json::KeyPath> kCurseForgeMembers = {{"name"},
                                                       {"gameVersion"},
                                                       {"baseModLoader", "minecraftVersion"},
                                                       {"baseModLoader", "name"},
                                                       {"baseModLoader", "forgeVersion"}};
const std::vector<json::KeyPath> kGdLauncherMembers = {{"name"},
                                                       {"loader", "mcVersion"},
                                                       {"loader", "minecraftVersion"},
                                                       {"loader", "loaderType"},
                                                       {"loader", "loaderVersion"},
                                                       {"modpack", "minecraft"}};

// The value at a path of object keys (a JSON Pointer of plain keys), or null.
const Json* at(const Json& doc, std::initializer_list<const char*> keys) {
  const Json* node = &doc;
  for (const char* key : keys) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

std::optional<std::string> string_at(const Json& doc, std::initializer_list<const char*> keys) {
  const Json* v = at(doc, keys);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::string> non_empty_at(const Json& doc, std::initializer_list<const char*> keys) {
  auto s = string_at(doc, keys);
  if (s && s->empty()) return std::nullopt;
  return s;
}

std::optional<std::string> or_else(std::optional<std::string> a, std::optional<std::string> b) {
  return a ? a : b;
}

bool starts_with_digit(std::string_view s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; }

void default_to_vanilla(InstanceLoaderMeta& meta) {
  if (!meta.loader) meta.loader = "vanilla";
}

// "forge-47.2.0" gives 47.2.0 and "fabric-0.15.11-1.20.4" gives 0.15.11: the first piece after
// the loader name that begins with a digit.
std::optional<std::string> version_from_label(std::string_view label) {
  const std::string lower = infra::text::ascii_lower(label);
  std::size_t dash = lower.find('-');
  while (dash != std::string::npos) {
    const std::size_t next = lower.find('-', dash + 1);
    const std::string piece =
        lower.substr(dash + 1, next == std::string::npos ? next : next - dash - 1);
    if (starts_with_digit(piece)) return piece;
    dash = next;
  }
  return std::nullopt;
}

// The numbered loader kinds of older GDLauncher files; a fraction or a number that does not
// fit a signed 64-bit value names nothing.
std::optional<std::string> loader_by_number(const Json* type) {
  static constexpr const char* kByNumber[] = {"vanilla", "forge", "fabric", "quilt", "neoforge"};
  if (!type || !type->is_number_integer()) return std::nullopt;
  std::int64_t n = -1;
  if (!type->is_number_unsigned())
    n = type->get<std::int64_t>();
  else if (type->get<std::uint64_t>() <= 4)
    n = static_cast<std::int64_t>(type->get<std::uint64_t>());
  if (n < 0 || n > 4) return std::nullopt;
  return kByNumber[n];
}

}  // namespace

InstanceLoaderMeta parse_atlauncher_meta(const fs::path& folder) {
  InstanceLoaderMeta meta;
  auto doc = read_json(folder / "instance.json", kAtLauncherMembers);
  if (!doc) doc = read_json(folder / "instance.json.bak", kAtLauncherMembers);
  if (!doc) return meta;

  meta.name = or_else(string_at(*doc, {"launcher", "name"}), string_at(*doc, {"name"}));
  if (meta.name && meta.name->empty()) meta.name.reset();

  if (auto id = non_empty_at(*doc, {"id"}); id && starts_with_digit(*id))
    meta.game_version = id;
  else
    meta.game_version = or_else(non_empty_at(*doc, {"launcher", "version", "minecraft"}),
                                non_empty_at(*doc, {"minecraftVersion"}));

  auto label = or_else(string_at(*doc, {"launcher", "loaderVersion", "type"}),
                       string_at(*doc, {"loaderVersion", "type"}));
  if (label) {
    meta.loader = normalize_loader_name(*label);
    meta.loader_version = or_else(string_at(*doc, {"launcher", "loaderVersion", "version"}),
                                  string_at(*doc, {"loaderVersion", "version"}));
  }
  default_to_vanilla(meta);
  return meta;
}

InstanceLoaderMeta parse_curseforge_meta(const fs::path& folder) {
  InstanceLoaderMeta meta;
  auto doc = read_json(folder / "minecraftinstance.json", kCurseForgeMembers);
  if (!doc) return meta;

  meta.name = non_empty_at(*doc, {"name"});
  meta.game_version = or_else(non_empty_at(*doc, {"gameVersion"}),
                              non_empty_at(*doc, {"baseModLoader", "minecraftVersion"}));
  if (at(*doc, {"baseModLoader"})) {
    const std::string label = string_at(*doc, {"baseModLoader", "name"}).value_or("");
    auto forge_version = string_at(*doc, {"baseModLoader", "forgeVersion"});
    if (auto loader = normalize_loader_name(label)) {
      meta.loader = std::move(loader);
      meta.loader_version = forge_version ? forge_version : version_from_label(label);
    } else if (!label.empty()) {
      meta.loader = "forge";
      meta.loader_version = std::move(forge_version);
    }
  }
  default_to_vanilla(meta);
  return meta;
}

InstanceLoaderMeta parse_gdlauncher_meta(const fs::path& folder) {
  InstanceLoaderMeta meta;
  auto doc = read_json(folder / "config.json", kGdLauncherMembers);
  if (!doc) return meta;

  meta.name = non_empty_at(*doc, {"name"});
  if (at(*doc, {"loader"})) {
    meta.game_version = or_else(string_at(*doc, {"loader", "mcVersion"}),
                                string_at(*doc, {"loader", "minecraftVersion"}));
    if (meta.game_version && meta.game_version->empty()) meta.game_version.reset();

    if (auto label = string_at(*doc, {"loader", "loaderType"}))
      meta.loader = normalize_loader_name(*label);
    if (!meta.loader) meta.loader = loader_by_number(at(*doc, {"loader", "loaderType"}));
    meta.loader_version = non_empty_at(*doc, {"loader", "loaderVersion"});
  }
  if (!meta.game_version) meta.game_version = non_empty_at(*doc, {"modpack", "minecraft"});
  default_to_vanilla(meta);
  return meta;
}

}  // namespace services::importers
