/*
 * Builds NeoForge version lists from the Maven metadata. Both lists take the same path: fetch the
 * XML text, extract its version entries, filter them, then sort them newest first with duplicates
 * removed. One list covers all game versions and derives each build's game version; the other
 * keeps the builds of a single game version and labels their channel. A failed fetch is passed on
 * as an error, while a filter that leaves nothing gives an empty list.
 */
#include "services/game/versions/neoforge_catalogue.hpp"

#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "services/game/versions/maven_metadata.hpp"
#include "services/game/versions/neoforge_versions.hpp"
#include "services/game/versions/version_order.hpp"

namespace services::game::versions {

std::string neoforge_installer_url(std::string_view build) {
  const std::string v(build);
  return infra::endpoints::neoforge_maven() + "/" + v + "/neoforge-" + v + "-installer.jar";
}

std::expected<std::string, std::string> fetch_neoforge_maven_metadata(const Fetcher& fetch) {
  const std::string url = infra::endpoints::neoforge_maven() + "/maven-metadata.xml";
  auto direct = fetch.text(url);
  if (direct) return direct;
  // The proxy is tried only after the direct request fails; if it fails too, the message carries
  // both errors, since either may explain the trouble.
  auto proxied = fetch.text(infra::api_base::platform_proxy_fetch_url(url));
  if (proxied) return proxied;
  return std::unexpected("Ошибка загрузки NeoForge metadata: " + direct.error() +
                         "; через серверный прокси: " + proxied.error());
}

std::expected<std::vector<NeoForgeVersionSummary>, std::string> fetch_neoforge_versions(
    const Fetcher& fetch) {
  auto text = TRY(fetch_neoforge_maven_metadata(fetch));
  std::vector<std::string> builds;
  for (std::string& v : parse_maven_metadata_versions(text))
    if (!v.empty() && v.front() >= '0' && v.front() <= '9') builds.push_back(std::move(v));
  // Newest first by number, as the build lists: 21.10.5 is newer than 21.9.1.
  dedupe_sort_versions(builds);
  std::vector<NeoForgeVersionSummary> out;
  // Builds whose game version cannot be read are left out. For 21.1.77 the game version is 1.21.1
  // and the id becomes "1.21.1-neoforge-21.1.77".
  for (const std::string& v : builds)
    if (auto mc = parse_neoforge_mc_version(v))
      out.push_back({*mc + "-neoforge-" + v, *mc, v, neoforge_installer_url(v)});
  return out;
}

std::expected<std::vector<LoaderVersionOption>, std::string> fetch_neoforge_builds_for_game(
    const Fetcher& fetch, std::string_view game_version) {
  auto text = TRY(fetch_neoforge_maven_metadata(fetch));
  std::vector<std::string> builds;
  for (std::string& v : parse_maven_metadata_versions(text))
    if (neoforge_build_matches_mc(v, game_version)) builds.push_back(std::move(v));
  dedupe_sort_versions(builds);
  std::vector<LoaderVersionOption> options;
  // The order is already final here; the channel is read from the build text alone, so
  // "21.0.1-beta" is beta and "21.1.77" has none.
  for (const std::string& build : builds)
    options.push_back({build, channel_from_version_string(build)});
  return options;
}

}  // namespace services::game::versions
