/*
 * Builds an instance's summary from its config and from what lies in its folder. The plain variant
 * copies the config's fields and then measures the content folders; the other builds on it and
 * lets an icon found on disk replace the stored path. A folder path that is not UTF-8 fails both,
 * whereas a failed icon search just leaves the stored icon.
 */
#include "services/game/profiles/summary.hpp"

#include <limits>
#include <system_error>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/game/cache.hpp"

namespace services::game::profiles {

namespace fs = std::filesystem;
using models::profile::InstanceConfig;
using models::profile::InstanceProfileSummary;

std::optional<std::string> find_icon_png_in_profile(const fs::path& folder) {
  // Only the instance's own: an icon.png further down is a world's, a mod's or a pack's.
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  // An error while stepping turns the iterator into the end one, so a listing that breaks off ends
  // the search without an exception.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    std::error_code item_ec;
    // Links are not followed: a link named icon.png is accepted whatever it points to, and only a
    // real directory is passed over.
    const auto st = it->symlink_status(item_ec);
    if (item_ec || fs::is_directory(st)) continue;
    const std::string name = it->path().filename().string();
    if (infra::utf8::is_valid(name) && infra::text::equals_ascii_ci(name, "icon.png")) {
      const std::string full = it->path().string();
      if (infra::utf8::is_valid(full)) return full;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::expected<void, std::string> fill_content_totals(InstanceProfileSummary& s,
                                                     const fs::path& folder) {
  const std::string directory = folder.string();
  // Checked before anything is counted or stored, so a failure leaves the summary untouched.
  if (!infra::utf8::is_valid(directory)) return std::unexpected("Путь к папке сборки не в UTF-8");

  const auto mods = cache::dir_size_and_count(folder / "mods");
  const auto packs = cache::dir_size_and_count(folder / "resourcepacks");
  const auto shaders = cache::dir_size_and_count(folder / "shaderpacks");
  std::uint64_t total = 0;
  // The sum stops at the largest value instead of wrapping round. The room left is compared first:
  // with a total 5 below the maximum and 8 bytes to add, 8 > 5 gives the maximum.
  for (std::uint64_t bytes : {mods.bytes, packs.bytes, shaders.bytes})
    total = bytes > std::numeric_limits<std::uint64_t>::max() - total
                ? std::numeric_limits<std::uint64_t>::max()
                : total + bytes;
  s.mods_count = mods.files;
  s.resourcepacks_count = packs.files;
  s.shaderpacks_count = shaders.files;
  s.total_size_bytes = total;
  s.directory = directory;
  return {};
}

std::expected<InstanceProfileSummary, std::string> summary_with_stored_icon(
    const InstanceConfig& config, const fs::path& folder) {
  InstanceProfileSummary s;
  s.id = config.id;
  s.name = config.name;
  s.icon_path = config.icon_path;
  s.game_version = config.game_version;
  s.loader = config.loader;
  s.loader_version = config.loader_version;
  s.created_at = config.created_at;
  s.play_time_seconds = config.play_time_seconds;
  s.last_played_at = config.last_played_at;
  TRY(fill_content_totals(s, folder));
  return s;
}

std::expected<InstanceProfileSummary, std::string> instance_profile_summary_for_dir(
    const InstanceConfig& config, const fs::path& folder) {
  auto summary = summary_with_stored_icon(config, folder);
  if (!summary) return summary;
  // The stored icon path is replaced only when a file was found, so an icon kept elsewhere
  // survives.
  if (auto found = find_icon_png_in_profile(folder)) summary->icon_path = std::move(*found);
  return summary;
}

}  // namespace services::game::profiles
