#pragma once
// The kinds of other launchers whose instances can be imported, and the records that the path
// rules, the metadata readers and the scanner hand to each other and to the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace services::importers {

// Travels as JSON text with the same names both ways; any other text is refused when read.
enum class ExternalLauncherType : std::uint8_t {
  auto_detect,
  multi_m_c,
  prism_launcher,
  a_t_launcher,
  g_d_launcher,
  curse_forge,
  unknown,
};

std::string_view launcher_type_name(ExternalLauncherType kind);
std::optional<ExternalLauncherType> launcher_type_from_name(std::string_view name);

// MultiMC and Prism Launcher share one path rule and one instance format.
bool is_multimc_family(ExternalLauncherType kind);

// Another launcher's folders; `launcher_type` is the kind actually used, never auto or unknown.
struct NormalizedLauncherPath {
  std::string root;           // empty when the path is not valid UTF-8
  std::string instances_dir;  // likewise
  ExternalLauncherType launcher_type = ExternalLauncherType::unknown;
};

// What another launcher's instance files say about one instance; each fact may be missing.
struct InstanceLoaderMeta {
  std::optional<std::string> name;
  std::optional<std::string> loader;  // "vanilla", "fabric", "quilt", "forge" or "neoforge"
  std::optional<std::string> game_version;
  std::optional<std::string> loader_version;
  bool operator==(const InstanceLoaderMeta&) const = default;
};

// One instance of another launcher offered for import.
struct ImportableInstance {
  std::string id;
  ExternalLauncherType launcher_type = ExternalLauncherType::unknown;
  std::string path;
  std::string display_name;
  std::optional<std::string> loader;
  std::optional<std::string> game_version;
  std::optional<std::string> icon_path;
  std::optional<std::string> icon_data_uri;
  std::optional<std::uint64_t> approx_size_bytes;
  std::optional<std::uint32_t> mods_count;
  std::optional<std::uint64_t> last_modified;

  static constexpr std::string_view json_name = "ImportableInstance";
  static constexpr auto json_fields() {
    using I = ImportableInstance;
    return std::tuple{json::field("id", &I::id),
                      json::field("launcher_type", &I::launcher_type),
                      json::field("path", &I::path),
                      json::field("display_name", &I::display_name),
                      json::field("loader", &I::loader),
                      json::field("game_version", &I::game_version),
                      json::field("icon_path", &I::icon_path),
                      json::field("icon_data_uri", &I::icon_data_uri),
                      json::field("approx_size_bytes", &I::approx_size_bytes),
                      json::field("mods_count", &I::mods_count),
                      json::field("last_modified", &I::last_modified)};
  }
};

}  // namespace services::importers

template <>
struct json::Codec<services::importers::ExternalLauncherType> {
  static std::string_view expected() {
    return "one of `auto`, `multi_m_c`, `prism_launcher`, `a_t_launcher`, `g_d_launcher`, "
           "`curse_forge`, `unknown`";
  }
  static void read(Reader& r, services::importers::ExternalLauncherType& out);
  static Document write(services::importers::ExternalLauncherType kind);
};
