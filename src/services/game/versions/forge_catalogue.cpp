/*
 * Builds two Forge lists: one promoted build for each game version, and the builds of a single
 * game version with their channels. The first list comes from the promotions document alone. The
 * second takes its builds from the Maven metadata and uses the promotions only to label them.
 * Failing to get the promotions is therefore an error for the first list, while the second merely
 * loses its promoted labels. Downloads go through the caller's Fetcher, which does the retrying.
 */
#include "services/game/versions/forge_catalogue.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/versions/maven_metadata.hpp"
#include "services/game/versions/version_order.hpp"

namespace services::game::versions {
namespace {

using version_types::ForgePromotionsSlim;
using version_types::LoaderVersionChannel;

std::string promotions_url() {
  return infra::endpoints::url(infra::endpoints::FORGE_FILES) +
         "/maven/net/minecraftforge/forge/promotions_slim.json";
}

struct PromotionKey {
  std::string mc_version;
  bool recommended = false;  // else "latest"
};

// "<game version>-latest" or "<game version>-recommended"; none for any other key.
std::optional<PromotionKey> split_promotion_key(std::string_view key) {
  // Splitting at the last dash keeps dashes inside the game version: "1.20-pre1-latest" gives
  // "1.20-pre1" and "latest".
  const std::size_t dash = key.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view kind = key.substr(dash + 1);
  if (kind != "latest" && kind != "recommended") return std::nullopt;
  return PromotionKey{std::string(key.substr(0, dash)), kind == "recommended"};
}

struct Promoted {
  std::optional<std::string> latest;
  std::optional<std::string> recommended;
};

// The promoted builds of one game version; a document that cannot be had promotes nothing.
Promoted promoted_builds(const Fetcher& fetch, std::string_view game_version) {
  Promoted out;
  auto text = fetch.text(promotions_url());
  // A failed download and an unreadable document both return the empty record, so callers cannot
  // tell them from a game version without promotions.
  if (!text) return out;
  auto promotions = json::read<ForgePromotionsSlim>(*text);
  if (!promotions) return out;
  for (const auto& [key, build] : promotions->promos) {
    auto parsed = split_promotion_key(key);
    // The whole game version has to match, so asking for "1.20" does not pick up the keys of
    // "1.20.1".
    if (!parsed || parsed->mc_version != game_version) continue;
    (parsed->recommended ? out.recommended : out.latest) = build;
  }
  return out;
}

std::optional<LoaderVersionChannel> forge_channel(const std::string& build,
                                                  const Promoted& promoted) {
  // Tested before `latest`, so a build that is both recommended and latest counts as stable. An
  // absent promotion never equals a build and simply falls through.
  if (promoted.recommended == build) return LoaderVersionChannel::stable;
  if (promoted.latest == build) return LoaderVersionChannel::beta;
  // Builds that are not promoted are judged by their version text alone.
  return channel_from_version_string(build);
}

// The mirror is asked first. The official repository is tried only if that download failed and the
// caller allowed it, and when both fail the message carries both errors.
std::expected<std::string, std::string> forge_metadata(const Fetcher& fetch,
                                                       bool official_fallback) {
  auto mirror = fetch.text(infra::endpoints::forge_mirror_maven() + "/maven-metadata.xml");
  if (mirror) return mirror;
  if (!official_fallback)
    return std::unexpected("Ошибка загрузки Forge metadata: " + mirror.error());
  auto official = fetch.text(infra::endpoints::forge_official_maven() + "/maven-metadata.xml");
  if (official) return official;
  return std::unexpected("Ошибка загрузки Forge metadata с зеркала: " + mirror.error() +
                         "; официальный Maven: " + official.error());
}

}  // namespace

// Game version and build appear twice, as folder and in the file name: 1.20.1 and 47.2.0 give
// "/1.20.1-47.2.0/forge-1.20.1-47.2.0-installer.jar" below the mirror's base address.
std::string forge_installer_url(std::string_view mc_version, std::string_view build) {
  const std::string mc_build = std::string(mc_version) + "-" + std::string(build);
  return infra::endpoints::forge_mirror_maven() + "/" + mc_build + "/forge-" + mc_build +
         "-installer.jar";
}

// Reads the promotions itself instead of calling promoted_builds(), because it needs all game
// versions at once and has to report a failure.
std::expected<std::vector<ForgeVersionSummary>, std::string> fetch_forge_versions(
    const Fetcher& fetch) {
  auto text = fetch.text(promotions_url());
  if (!text) return std::unexpected("Ошибка загрузки Forge promotions: " + text.error());
  auto promotions = json::read<ForgePromotionsSlim>(*text);
  if (!promotions)
    return std::unexpected("Ошибка разбора Forge promotions JSON: " + promotions.error());

  std::map<std::string, std::string> build_of;
  for (const auto& [key, build] : promotions->promos) {
    auto parsed = split_promotion_key(key);
    if (!parsed) continue;
    // try_emplace() leaves an existing build alone. With "1.20.1-latest" at 47.3.0 and
    // "1.20.1-recommended" at 47.2.0, the first key inserts 47.3.0, the second finds it there and
    // replaces it with 47.2.0, and the id becomes "1.20.1-forge-47.2.0".
    auto [it, inserted] = build_of.try_emplace(parsed->mc_version, build);
    if (inserted) continue;
    // A recommended build wins over a latest one, whichever key comes first.
    if (parsed->recommended || it->second.empty()) it->second = build;
  }

  std::vector<ForgeVersionSummary> out;
  for (const auto& [mc, build] : build_of)
    out.push_back({mc + "-forge-" + build, mc, build, forge_installer_url(mc, build)});
  std::stable_sort(out.begin(), out.end(),
                   [](const ForgeVersionSummary& a, const ForgeVersionSummary& b) {
                     // Compares the game versions as texts, in descending order; they were unique
                     // map keys, so no two records tie.
                     return a.mc_version > b.mc_version;
                   });
  return out;
}

std::expected<std::vector<LoaderVersionOption>, std::string> fetch_forge_builds_for_game(
    const Fetcher& fetch, std::string_view game_version, bool official_fallback) {
  auto text = TRY(forge_metadata(fetch, official_fallback));

  // The dash closes the game version: "1.20-" does not match "1.20.1-47.2.0".
  const std::string prefix = std::string(game_version) + "-";
  std::vector<std::string> builds;
  for (const std::string& version : parse_maven_metadata_versions(text)) {
    if (!version.starts_with(prefix)) continue;
    std::string rest = version.substr(prefix.size());
    // Only a single-part rest is a build. For game 1.7.10, "1.7.10-10.13.4.1614-1.7.10" leaves
    // "10.13.4.1614-1.7.10", which still holds a dash and is skipped.
    if (!rest.empty() && rest.find('-') == std::string::npos) builds.push_back(std::move(rest));
  }
  // Asked for once, after the metadata has arrived, and then used for every build in the loop
  // below.
  const Promoted promoted = promoted_builds(fetch, game_version);
  // Has to run before the options are made, since the loop keeps the order of `builds` and adds
  // one option for each element.
  dedupe_sort_versions(builds);

  std::vector<LoaderVersionOption> options;
  for (const std::string& build : builds)
    options.push_back({build, forge_channel(build, promoted)});
  return options;
}

}  // namespace services::game::versions
