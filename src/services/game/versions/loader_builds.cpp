/*
 * Asks the Fabric or Quilt metadata service for the loader builds of one game version and turns
 * the reply into ordered options. Both paths request, parse, sort and then drop repeated versions;
 * sorting has to come first, because the first entry of each version text is the one kept. Fabric
 * is ordered by version and takes the channel from the service's stable flag, while Quilt is
 * ordered by build number and reads the channel out of the version text.
 */
#include "services/game/versions/loader_builds.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "infra/endpoints.hpp"
#include "json/record.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/versions/version_order.hpp"

namespace services::game::versions {
namespace {

using version_types::FabricLoaderEntry;
using version_types::LoaderVersionChannel;
using version_types::QuiltLoaderEntry;

// Keeps the first item of each version text and the order of the rest. The insert reports false
// for a text already seen, so later repeats are left behind when `items` is replaced.
template <class T, class Key>
void drop_repeated_versions(std::vector<T>& items, Key version_of) {
  std::set<std::string, std::less<>> seen;
  std::vector<T> kept;
  for (T& item : items)
    if (seen.insert(version_of(item)).second) kept.push_back(std::move(item));
  items = std::move(kept);
}

}  // namespace

void sort_fabric_loader_options(std::vector<LoaderVersionOption>& options) {
  std::stable_sort(options.begin(), options.end(),
                   [](const LoaderVersionOption& a, const LoaderVersionOption& b) {
                     // The version decides first and the channel only breaks ties. Given 0.15.0
                     // beta and 0.15.0 stable, the versions are equal, the stable one moves ahead,
                     // and the removal of repeats below then keeps it.
                     const auto order = library_rules::compare_version_like(a.version, b.version);
                     if (order != std::strong_ordering::equal)
                       return order == std::strong_ordering::greater;
                     const bool a_stable = a.channel == LoaderVersionChannel::stable;
                     const bool b_stable = b.channel == LoaderVersionChannel::stable;
                     // Two entries of the same channel must give false both ways, as the sort
                     // requires; they stay in the order they came in.
                     return a_stable && !b_stable;
                   });
  // Repeats are found by exact text, so two different spellings that compare as equal both stay.
  drop_repeated_versions(options, [](const LoaderVersionOption& o) { return o.version; });
}

std::expected<std::vector<LoaderVersionOption>, std::string> fetch_fabric_loaders(
    const Fetcher& fetch, std::string_view game_version) {
  auto text = fetch.text(infra::endpoints::url(infra::endpoints::FABRIC_META) +
                         "/v2/versions/loader/" + std::string(game_version));
  if (!text) return std::unexpected("Ошибка запроса списка Fabric: " + text.error());
  auto entries = json::read<std::vector<FabricLoaderEntry>>(*text);
  if (!entries)
    return std::unexpected("Ошибка разбора списка Fabric: " + entries.error() +
                           ". Первые символы ответа: " + text_head(*text));
  std::vector<LoaderVersionOption> options;
  // The service's flag knows two cases, so whatever is not stable is offered as beta.
  for (const FabricLoaderEntry& e : *entries)
    options.push_back({e.loader.version, e.loader.stable ? LoaderVersionChannel::stable
                                                         : LoaderVersionChannel::beta});
  sort_fabric_loader_options(options);
  return options;
}

std::expected<std::vector<LoaderVersionOption>, std::string> fetch_quilt_loaders(
    const Fetcher& fetch, std::string_view game_version) {
  auto text = fetch.text(infra::endpoints::url(infra::endpoints::QUILT_META) +
                         "/v3/versions/loader/" + std::string(game_version));
  if (!text) return std::unexpected("Ошибка запроса списка Quilt: " + text.error());
  auto entries = json::read<std::vector<QuiltLoaderEntry>>(*text);
  if (!entries)
    return std::unexpected("Ошибка разбора списка Quilt: " + entries.error() +
                           ". Первые символы ответа: " + text_head(*text));
  // The build number travels beside the option for the sort alone and is dropped when the options
  // are copied out.
  std::vector<std::pair<std::int32_t, LoaderVersionOption>> builds;
  // A version text from which no channel can be read counts as stable.
  for (const QuiltLoaderEntry& e : *entries)
    builds.push_back(
        {e.loader.build,
         {e.loader.version,
          channel_from_version_string(e.loader.version).value_or(LoaderVersionChannel::stable)}});
  // Builds 5, 7, 6 become 7, 6, 5; equal numbers keep the service's order.
  std::stable_sort(builds.begin(), builds.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  // After the sort, the entry kept for a repeated version is the one with the largest build
  // number.
  drop_repeated_versions(builds, [](const auto& b) { return b.second.version; });
  std::vector<LoaderVersionOption> options;
  for (auto& [build, option] : builds) options.push_back(std::move(option));
  return options;
}

}  // namespace services::game::versions
