#include "services/game/version_types/forge_ids.hpp"

#include "infra/text.hpp"

namespace services::game::version_types {

namespace {

std::optional<LoaderIdParts> split_at(std::string_view id, std::string_view separator) {
  const auto first = id.find(separator);
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view build = id.substr(first + separator.size());
  // Whatever follows a second separator is dropped.
  if (const auto second = build.find(separator); second != std::string_view::npos)
    build = build.substr(0, second);
  const std::string_view mc = infra::text::trim(id.substr(0, first));
  build = infra::text::trim(build);
  if (mc.empty() || build.empty()) return std::nullopt;
  return LoaderIdParts{std::string(mc), std::string(build)};
}

// ASCII lower-casing is enough here: every marker below is ASCII and holds neither "i" nor "k",
// the only ASCII letters that a non-ASCII character lower-cases to.
using infra::text::ascii_lower;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::optional<LoaderIdParts> parse_forge_id(std::string_view id) { return split_at(id, "-forge-"); }

std::optional<LoaderIdParts> parse_neoforge_id(std::string_view id) {
  return split_at(id, "-neoforge-");
}

bool is_forge_profile(std::string_view id, std::string_view main_class,
                      const std::vector<Library>& libraries) {
  if (contains(ascii_lower(id), "forge")) return true;  // "neoforge" ids too
  const std::string main = ascii_lower(main_class);
  if (contains(main, "bootstraplauncher")) return true;
  if (contains(main, "forge") && !contains(main, "neoforge")) return true;
  for (const Library& library : libraries) {
    const std::string name = ascii_lower(library.name);
    if (contains(name, "forge:forge") || contains(name, "cpw.mods:bootstraplauncher") ||
        contains(name, "cpw.mods:securejarhandler"))
      return true;
    if (name.starts_with("cpw.mods:") && !contains(name, "neoforge")) return true;
  }
  return false;
}

}  // namespace services::game::version_types
