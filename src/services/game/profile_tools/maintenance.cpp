/*
 * Cleans up an instance's folder and reports its worlds, disk use and settings. Each call resolves
 * the profile id to a folder and reads the disk afresh. Only cleanup_profile changes files, so it
 * alone takes the instance's hold, and does so before looking the folder up. Listing worlds and
 * reading settings answer with an empty list or defaults when the lookup finds no folder, whereas
 * cleanup and disk use pass on the lookup's error.
 */
#include "services/game/profile_tools/maintenance.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/cache.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profile_tools {

namespace fs = std::filesystem;
using models::profile::InstanceSettings;

namespace {

// Serves twice: as what cleanup removes when the caller names no targets, and in allowed_target as
// what a caller may name.
constexpr std::array<std::string_view, 5> kDefaultTargets = {"logs", "crash-reports", ".cache",
                                                             "cache", ".fabric/remappedJars"};

struct UsageRow {
  std::string_view folder;
  bool cleanable;
};
// The order matters only between rows of equal size, as the result is sorted by size.
constexpr std::array<UsageRow, 11> kUsageRows = {{{"mods", false},
                                                  {"resourcepacks", false},
                                                  {"shaderpacks", false},
                                                  {"saves", false},
                                                  {"config", false},
                                                  {"datapacks", false},
                                                  {"logs", true},
                                                  {"crash-reports", true},
                                                  {"cache", true},
                                                  {".cache", true},
                                                  {".fabric", true}}};

// Stops at the largest value instead of wrapping. With a at 5 below the maximum and b = 10, the
// room left is 5, so the result is the maximum; testing a + b itself would come too late.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

bool allowed_target(std::string_view target) {
  // The whole .fabric folder goes only when asked for by name; by default just its remappedJars
  // does. Targets match as a whole, so "logs/old" is refused.
  if (infra::text::equals_ascii_ci(target, ".fabric")) return true;
  return std::ranges::any_of(
      kDefaultTargets, [&](std::string_view t) { return infra::text::equals_ascii_ci(target, t); });
}

// Whether a folder between the instance's folder and the target is a link: the target would
// then lie outside the instance, and it is left alone.
bool passes_through_link(const fs::path& folder, const fs::path& target) {
  std::error_code ec;
  // For "logs" the parent is the instance's folder and the loop does not run; for
  // ".fabric/remappedJars" it checks .fabric. A link at the target itself is left to
  // cleanup_profile.
  for (fs::path at = target.parent_path(); at != folder && at.has_relative_path();
       at = at.parent_path())
    if (fs::is_symlink(fs::symlink_status(at, ec))) return true;
  return false;
}

}  // namespace

// Whole seconds since 1970, with links followed; nullopt when stat fails or the time lies before
// 1970.
std::optional<std::uint64_t> mtime_secs(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

std::expected<ProfileCleanupResult, std::string> cleanup_profile(
    std::string_view profile_id, const std::optional<std::vector<std::string>>& targets) {
  const auto hold = TRY(game::settings::hold_instance(profile_id));
  const fs::path folder =
      TRY(profiles::existing_instance_folder(profile_id, profiles::Lookup::to_change));
  std::vector<std::string> wanted;
  if (targets)
    wanted = *targets;
  else
    wanted.assign(kDefaultTargets.begin(), kDefaultTargets.end());

  ProfileCleanupResult result;
  for (std::string target : wanted) {
    std::replace(target.begin(), target.end(), '\\', '/');
    if (target.find("..") != std::string::npos || !allowed_target(target)) continue;
    const fs::path path = folder / target;
    if (passes_through_link(folder, path)) continue;
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    // This also passes over a target named twice, or one under a folder removed earlier in the
    // loop.
    if (ec || !fs::exists(status)) continue;
    // A link goes alone: what it points to is not the instance's, and removing it frees nothing.
    const auto measured =
        fs::is_symlink(status) ? cache::SizeAndCount{} : cache::dir_size_and_count(path);
    if (fs::is_directory(status))
      fs::remove_all(path, ec);
    else
      fs::remove(path, ec);
    // The first failure ends the cleanup; targets removed before it stay removed, though the
    // caller gets only the error.
    if (ec) return std::unexpected("Не удалось удалить " + path.string() + ": " + ec.message());
    // An empty folder or a link is removed too, but not named in the result.
    if (measured.bytes > 0) {
      result.freed_bytes = saturating_add(result.freed_bytes, measured.bytes);
      result.removed.push_back(target);
    }
  }
  return result;
}

std::expected<std::vector<ProfileWorldInfo>, std::string> list_profile_worlds(
    std::string_view profile_id) {
  std::vector<ProfileWorldInfo> worlds;
  const auto dir = TRY(profiles::find_instance_dir(profile_id));
  if (!dir) return worlds;
  const fs::path saves = *dir / "saves";
  std::error_code ec;
  if (!fs::is_directory(saves, ec)) return worlds;
  fs::directory_iterator it(saves, ec);
  if (ec) return std::unexpected("Не удалось прочитать saves: " + ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path world = it->path();
    const std::string name = infra::utf8::to_lossy(world.filename().string());
    // Kept apart from ec, so a world whose status cannot be read is skipped and does not count as
    // a failed listing.
    std::error_code status_ec;
    if (!fs::is_directory(world, status_ec) || name.starts_with('.')) continue;
    if (!infra::utf8::is_valid(world.string()))
      return std::unexpected("Путь мира «" + name + "» не в UTF-8");
    // The first of three times that can be read is taken. The folder's own comes last, as it
    // changes only with the entries directly in it.
    auto played = mtime_secs(world / "level.dat");
    if (!played) played = mtime_secs(world / "session.lock");
    if (!played) played = mtime_secs(world);
    worlds.push_back({name, world.string(), cache::dir_size_and_count(world).bytes, played});
  }
  if (ec) return std::unexpected("Не удалось прочитать элемент saves: " + ec.message());
  std::ranges::stable_sort(worlds, [](const ProfileWorldInfo& a, const ProfileWorldInfo& b) {
    // A world without a time counts as 0 and sorts last; equal times go by name, ignoring case.
    const auto ta = a.last_played.value_or(0), tb = b.last_played.value_or(0);
    if (ta != tb) return ta > tb;
    return infra::text::unicode_lower(a.name) < infra::text::unicode_lower(b.name);
  });
  return worlds;
}

std::expected<ProfileDiskUsage, std::string> get_profile_disk_usage(std::string_view profile_id) {
  const fs::path folder = TRY(profiles::existing_instance_folder(profile_id));
  ProfileDiskUsage usage;
  std::uint64_t sum = 0;
  std::uint64_t files = 0;
  for (const UsageRow& row : kUsageRows) {
    const fs::path path = folder / std::string(row.folder);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    const auto measured = cache::dir_size_and_count(path);
    if (measured.bytes == 0 && measured.files == 0) continue;
    usage.folders.push_back({std::string(row.folder), std::string(row.folder), measured.bytes,
                             measured.files, row.cleanable});
    sum = saturating_add(sum, measured.bytes);
    files += measured.files;
  }
  const auto whole = cache::dir_size_and_count(folder);
  // Example: mods 300 and logs 100 in a whole of 450 leave 50 for "other". If a linked row lifts
  // the sum to 900 against a whole of 500, there is no "other" row and the total is 900.
  if (sum < whole.bytes) {
    // The files of no row above; a row reached through a link counts files the whole does not.
    const auto rest = static_cast<std::uint32_t>(whole.files > files ? whole.files - files : 0);
    usage.folders.push_back({"other", "other", whole.bytes - sum, rest, false});
    usage.total_bytes = whole.bytes;
  } else {
    usage.total_bytes = std::max(whole.bytes, sum);
  }
  std::ranges::stable_sort(
      usage.folders, [](const auto& a, const auto& b) { return a.size_bytes > b.size_bytes; });
  return usage;
}

std::expected<InstanceSettings, std::string> get_profile_instance_settings(
    std::string_view profile_id) {
  const auto dir = TRY(profiles::find_instance_dir(profile_id));
  if (!dir) return InstanceSettings{};
  const fs::path file = *dir / "settings.json";
  std::error_code ec;
  // A missing file means defaults, but one that is there and cannot be read or parsed is an error,
  // so the caller can tell the two apart.
  if (!fs::exists(fs::symlink_status(file, ec))) return InstanceSettings{};
  auto text = infra::fs_atomic::read_to_string_with_backup(file);
  if (!text) return std::unexpected("Ошибка чтения settings.json: " + file.string());
  auto settings = json::read<InstanceSettings>(*text);
  if (!settings) return std::unexpected("Ошибка разбора settings.json: " + settings.error());
  return std::move(*settings);
}

}  // namespace services::game::profile_tools
