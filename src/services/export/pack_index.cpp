/*
 * Assembles the pack index as one JSON object from the instance's config and the files already
 * resolved, then prints it. The config supplies the name and the dependencies, the resolved files
 * become the download list, and nothing is read from disk or looked up here.
 */
#include "services/export/pack_index.hpp"

#include <nlohmann/json.hpp>

#include "infra/text.hpp"

namespace services::build_export {
namespace {

// The dependency key of a loader, none for vanilla and anything unknown.
std::optional<std::string_view> loader_key_index(std::string_view loader) {
  // Lower-cased first, so "Fabric" and "fabric" both give "fabric-loader".
  const std::string lower = infra::text::unicode_lower(loader);
  if (lower == "fabric") return "fabric-loader";
  if (lower == "quilt") return "quilt-loader";
  if (lower == "forge") return "forge";
  if (lower == "neoforge" || lower == "neo-forge") return "neoforge";
  return std::nullopt;
}

}  // namespace

std::expected<std::string, std::string> build_manifest(
    std::string_view build_id, const std::optional<models::profile::InstanceConfig>& config,
    const std::vector<ResolvedMrpackFile>& files) {
  // nlohmann's default object sorts its keys, which is the order the index is printed in.
  nlohmann::json dependencies = nlohmann::json::object();
  // Starting from an explicit object makes a missing config print as {} and not as null.
  if (config) {
    if (!config->game_version.empty()) dependencies["minecraft"] = config->game_version;
    if (const auto key = loader_key_index(config->loader)) {
      const std::string_view version = infra::text::trim(config->loader_version.value_or(""));
      // A known loader is listed even when its version is absent or blank; "*" then stands for it.
      dependencies[std::string(*key)] = version.empty() ? "*" : std::string(version);
    }
  }
  // An explicit array for the same reason: no resolved files print as [].
  nlohmann::json listed = nlohmann::json::array();
  for (const ResolvedMrpackFile& f : files)
    listed.push_back({{"downloads", f.downloads},
                      {"env", {{"client", "required"}, {"server", "required"}}},
                      {"fileSize", f.file_size},
                      {"hashes", {{"sha1", f.sha1}, {"sha512", f.sha512}}},
                      {"path", f.path}});
  const nlohmann::json index = {{"dependencies", std::move(dependencies)},
                                {"files", std::move(listed)},
                                {"formatVersion", 1},
                                {"game", "minecraft"},
                                {"name", config ? config->name : std::string(build_id)},
                                {"summary", ""},
                                {"versionId", std::string(build_id)}};
  // dump() throws on a string that is not valid UTF-8, and this turns the exception into the error
  // value callers expect.
  try {
    return index.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(e.what());
  }
}

}  // namespace services::build_export
