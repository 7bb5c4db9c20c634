#include "services/importers/instance_meta.hpp"

#include "infra/text.hpp"
#include "json/record.hpp"
#include "services/importers/cfg_kv.hpp"
#include "services/importers/meta_text.hpp"
#include "services/importers/meta_values.hpp"

namespace services::importers {

namespace fs = std::filesystem;
using enum ExternalLauncherType;

std::optional<std::string> normalize_loader_name(std::string_view label) {
  const std::string text = infra::text::ascii_lower(infra::text::trim(label));
  if (text.empty()) return std::nullopt;
  auto has = [&](std::string_view word) { return text.find(word) != std::string::npos; };
  if (has("neoforge") || text == "neo") return "neoforge";
  if (has("fabric")) return "fabric";
  if (has("quilt")) return "quilt";
  if (has("forge")) return "forge";
  if (has("vanilla") || text == "minecraft" || text == "none") return "vanilla";
  return std::nullopt;
}

std::optional<std::string> multimc_instance_name(const fs::path& instance_folder) {
  return instance_cfg_value(instance_folder, "name");
}

namespace {

std::optional<std::string> component_loader(std::string_view uid) {
  const std::string lower = infra::text::ascii_lower(uid);
  auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
  if (has("fabric-loader")) return "fabric";
  if (has("minecraftforge")) return "forge";
  if (has("quilt-loader")) return "quilt";
  if (has("neoforged") || has("neoforge")) return "neoforge";
  return std::nullopt;
}

}  // namespace

InstanceLoaderMeta multimc_component_loader_and_version(const fs::path& instance_folder) {
  InstanceLoaderMeta meta;
  auto text =
      read_meta_text(instance_folder / "mmc-pack.json", infra::file_text::File::launcher_config);
  if (!text) return meta;
  auto doc = json::parse_value(*text);
  if (!doc || !doc->is_object()) return meta;
  auto components = doc->find("components");
  if (components == doc->end() || !components->is_array()) return meta;

  for (const nlohmann::json& element : *components) {
    std::string uid;
    std::optional<std::string> version;
    if (element.is_object()) {
      if (auto u = element.find("uid"); u != element.end() && u->is_string()) uid = *u;
      if (auto v = element.find("version"); v != element.end() && v->is_string()) version = *v;
    }
    if (uid == "net.minecraft") {
      if (!meta.game_version) meta.game_version = version;
    } else if (auto loader = component_loader(uid)) {
      // The last loader element decides; one without a version keeps the earlier version.
      meta.loader = std::move(loader);
      if (version) meta.loader_version = std::move(version);
    }
  }
  return meta;
}

InstanceLoaderMeta read_instance_loader_meta(ExternalLauncherType kind,
                                             const fs::path& instance_folder) {
  // Every value is cleaned as it comes, so that the choice between readers sees what is used.
  // The MultiMC reader gives no name: the fallback below reads it, once.
  auto multimc = [&] {
    return cleaned_meta(multimc_component_loader_and_version(instance_folder));
  };

  InstanceLoaderMeta meta;
  switch (kind) {
    case multi_m_c:
    case prism_launcher:
      meta = multimc();
      break;
    case a_t_launcher:
      meta = cleaned_meta(parse_atlauncher_meta(instance_folder));
      break;
    case g_d_launcher:
      meta = cleaned_meta(parse_gdlauncher_meta(instance_folder));
      break;
    case curse_forge:
      meta = cleaned_meta(parse_curseforge_meta(instance_folder));
      break;
    case auto_detect:
    case unknown: {
      bool found = false;
      for (auto* reader : {parse_curseforge_meta, parse_atlauncher_meta, parse_gdlauncher_meta}) {
        meta = cleaned_meta(reader(instance_folder));
        if (meta.name || meta.game_version) {
          found = true;
          break;
        }
      }
      if (!found) meta = multimc();
      break;
    }
  }
  if (!meta.name) meta.name = cleaned_name(multimc_instance_name(instance_folder));
  return meta;
}

}  // namespace services::importers
