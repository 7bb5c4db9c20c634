#pragma once
// The version screen's two questions about one catalogue entry: what is installed, and remove
// it by scope.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_sink.hpp"
#include "json/record.hpp"

namespace services::game::version_remove {

enum class VersionDeleteScope : std::uint8_t { game, loader, all };

struct VersionInstallDetails {
  std::string gameVersion;
  bool hasGameFiles = false;
  bool hasLoader = false;
  std::vector<std::string> loaderVersions;
  std::vector<std::string> profileIds;
  std::optional<std::string> loaderVersionId;  // Forge and NeoForge only

  bool operator==(const VersionInstallDetails&) const = default;
  static constexpr std::string_view json_name = "VersionInstallDetails";
  static constexpr auto json_fields() {
    using D = VersionInstallDetails;
    return std::tuple{json::field("gameVersion", &D::gameVersion),
                      json::field("hasGameFiles", &D::hasGameFiles),
                      json::field("hasLoader", &D::hasLoader),
                      json::field("loaderVersions", &D::loaderVersions),
                      json::field("profileIds", &D::profileIds),
                      json::field("loaderVersionId", &D::loaderVersionId)};
  }
};

std::expected<VersionInstallDetails, std::string> get_version_install_details(
    std::string_view loader, std::string_view item_id);

// For scope "all" the loader goes first; if that fails the game files stay. A wait for another
// removal of its versions or for a move of the game root is said through a "job-waiting" event
// of the job "version-removal" and the item id, and the download cancel ends it.
std::expected<void, std::string> delete_minecraft_installation(app::EventSink& app,
                                                               std::string_view loader,
                                                               std::string_view item_id,
                                                               VersionDeleteScope scope);

}  // namespace services::game::version_remove

// Read from the page's "game", "loader" or "all"; any other text is refused with the three names.
template <>
struct json::Codec<services::game::version_remove::VersionDeleteScope> {
  static std::string_view expected() { return "one of `game`, `loader`, `all`"; }
  static void read(Reader& r, services::game::version_remove::VersionDeleteScope& out);
  static Document write(services::game::version_remove::VersionDeleteScope scope);
};
