/*
 * Works out the paths of the launcher's cache, creates and measures its folders, empties them, and
 * merges older cache locations into them. Paths are computed anew on each call from the launcher
 * data folder, and a failure to find that folder travels up through TRY as the error text.
 * Measuring and clearing both run the layout step, which ends with the legacy migration, so even
 * asking for the size can create folders and move old files. Clearing empties the tree first and
 * restores the layout afterwards.
 */
#include "services/game/cache.hpp"

#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include "app/paths.hpp"
#include "infra/fs_query.hpp"
#include "infra/owned_file.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "platform/folders.hpp"

namespace services::game::cache {
namespace {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> cache_root() {
  auto data = TRY(app::paths::launcher_data_dir());
  return data / "cache";
}

std::expected<fs::path, std::string> under_cache(const fs::path& rel) {
  auto root = TRY(cache_root());
  return root / rel;
}

// Takes the path still wrapped, so callers can pass a path function's result straight in. A path
// that could not be resolved comes back with its own error, without `message` in front. A folder
// that already exists is no error, so repeated calls are harmless.
std::expected<void, std::string> create_folder(const std::expected<fs::path, std::string>& folder,
                                               const char* message) {
  const fs::path path = TRY(folder);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return std::unexpected(std::string(message) + ec.message());
  return {};
}

// Merges a legacy folder into its new place, then deletes it whole: files the merge skipped
// because the new place had them are discarded, the new copy wins.
std::expected<void, std::string> absorb_legacy(const fs::path& legacy,
                                               const std::expected<fs::path, std::string>& target) {
  // Resolved before the legacy folder is looked at, so an unresolvable target is an error even
  // when there is nothing to migrate.
  const fs::path target_dir = TRY(target);
  if (!infra::fs_query::is_folder(legacy)) return {};
  // A failed merge returns before the deletion below, so files not yet copied stay in the legacy
  // folder for the next run.
  if (auto merged = copy_tree_merge(legacy, target_dir); !merged) return merged;
  std::error_code ec;
  // A failed deletion is ignored: the next call merges what is left again and skips the files the
  // target already has.
  fs::remove_all(legacy, ec);
  return {};
}

// The test subtracts instead of adding because max - a cannot wrap, while a + b can. With a = max
// - 5, b = 5 still adds up to max, and b = 6 exceeds the remaining 5 and gives max.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// The folders of the layout and those of the jobs in it (a pack or update folder in tmp) are
// emptied but stay, so that a job about to write into one never finds it gone.
bool stays(const fs::path& relative) {
  // `relative` is taken from the cache root. The last test matches "tmp/x" but not "tmp/x/y",
  // whose parent is "tmp/x". The parent of each folder named here must stay too, as "avatars" does
  // for "avatars/mc", or the clear would try to remove a folder that is not empty.
  return relative == "tmp" || relative == "avatars" || relative == "avatars/mc" ||
         relative == "avatars/ely" || relative.parent_path() == "tmp";
}

// Empties `folder` of the cache at `root` but for what jobs use, counted in `kept`, and the
// folders that hold it; links go, never what they point to.
std::expected<void, std::string> clear_folder(const fs::path& root, const fs::path& folder,
                                              ClearedCache& kept) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected("Не удалось удалить кэш лаунчера: " + ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    std::error_code item_ec;
    // The link itself is examined, so a link to a folder reaches the last branch and is unlinked
    // instead of being descended into.
    const fs::file_status status = it->symlink_status(item_ec);
    if (fs::is_directory(status)) {
      // An unchanged count after the recursion means nothing was kept below this folder. If it was
      // 2 before and is 3 after, one file remains inside and the folder has to stay.
      const ClearedCache before = kept;
      TRY(clear_folder(root, it->path(), kept));
      if (kept.kept_files == before.kept_files && !stays(it->path().lexically_relative(root)))
        fs::remove(it->path(), item_ec);
    } else if (fs::is_regular_file(status)) {
      // A job still uses a temporary file of a process that still writes it, and a file its
      // owner holds locked (which the owner removes once done).
      if (infra::is_live_temporary_file_name(it->path().filename().native()) ||
          !infra::remove_unless_held(it->path())) {
        kept.kept_bytes = saturating_add(kept.kept_bytes, it->file_size(item_ec));
        if (kept.kept_files < std::numeric_limits<std::uint32_t>::max()) ++kept.kept_files;
      }
      // A file left in place is a normal outcome reported through `kept`, so it bypasses the error
      // check below.
      continue;
    } else {
      fs::remove(it->path(), item_ec);
    }
    // A folder emptied by another clear at the same moment is no failure.
    if (item_ec && item_ec != std::errc::no_such_file_or_directory)
      return std::unexpected("Не удалось удалить кэш лаунчера: " + item_ec.message());
  }
  // A failed increment turns the iterator into the end iterator, which looks like a finished loop;
  // without this check a partial clear would count as success.
  if (ec) return std::unexpected("Не удалось удалить кэш лаунчера: " + ec.message());
  return {};
}

}  // namespace

std::expected<fs::path, std::string> tmp_cache_dir() { return under_cache("tmp"); }
std::expected<fs::path, std::string> make_tmp_cache_folder(std::string_view name) {
  const fs::path folder = TRY(tmp_cache_dir()) / name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать temp-папку: " + ec.message());
  return folder;
}

void remove_abandoned_packs() {
  auto tmp = tmp_cache_dir();
  // There is no result to report through, so an unresolvable cache path just means nothing is
  // removed.
  if (!tmp) return;
  for (const std::string_view folder : {MODRINTH_PACKS_FOLDER, CURSEFORGE_PACKS_FOLDER})
    infra::remove_unowned_files_in(*tmp / folder);
}

std::expected<fs::path, std::string> avatars_mc_cache_dir() { return under_cache("avatars/mc"); }
std::expected<fs::path, std::string> avatars_ely_cache_dir() { return under_cache("avatars/ely"); }

std::expected<void, std::string> ensure_launcher_cache_layout() {
  if (auto r = create_folder(avatars_ely_cache_dir(), "Не удалось создать папку кэша аватаров: ");
      !r)
    return r;
  if (auto r = create_folder(avatars_mc_cache_dir(),
                             "Не удалось создать папку кэша аватаров Minecraft: ");
      !r)
    return r;
  if (auto r = create_folder(tmp_cache_dir(), "Не удалось создать папку временных файлов: "); !r)
    return r;
  // Comes last, once the folders that the legacy files are merged into exist.
  return migrate_legacy_launcher_cache();
}

std::expected<void, std::string> migrate_legacy_launcher_cache() {
  // Without a system cache folder the system data folder is searched instead; with neither, the
  // avatar step is skipped and the old tmp folder is still migrated.
  std::optional<fs::path> os_cache = platform::cache_dir();
  if (!os_cache) os_cache = platform::data_dir();
  if (os_cache) {
    if (auto r =
            absorb_legacy(*os_cache / "quarnelapp" / "avatars" / "ely", avatars_ely_cache_dir());
        !r)
      return r;
  }
  auto data = TRY(app::paths::launcher_data_dir());
  return absorb_legacy(data / "tmp", tmp_cache_dir());
}

// Recurses folder by folder. A source that is no folder counts as nothing to copy and succeeds,
// without creating `target`. The first failure stops the merge and leaves what was already copied.
std::expected<void, std::string> copy_tree_merge(const fs::path& source, const fs::path& target) {
  if (!infra::fs_query::is_folder(source)) return {};
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return std::unexpected("Не удалось создать папку кэша: " + ec.message());
  fs::directory_iterator it(source, ec);
  if (ec) return std::unexpected("Не удалось прочитать папку кэша: " + ec.message());
  // The names are collected first, so a listing error is reported before anything of this level is
  // copied.
  std::vector<fs::path> names;
  for (fs::directory_iterator end; it != end; it.increment(ec))
    names.push_back(it->path().filename());
  if (ec) return std::unexpected("Не удалось прочитать элемент кэша: " + ec.message());

  for (const auto& name : names) {
    const fs::path from = source / name;
    const fs::path to = target / name;
    if (infra::fs_query::is_folder(from)) {
      if (auto r = copy_tree_merge(from, to); !r) return r;
      continue;
    }
    std::error_code st_ec;
    // Looks at the link itself, so even a dangling link in the target counts as existing and is
    // not replaced.
    if (fs::exists(fs::symlink_status(to, st_ec))) continue;
    fs::copy_file(from, to, ec);
    if (ec) return std::unexpected("Не удалось скопировать файл кэша: " + ec.message());
  }
  return {};
}

SizeAndCount dir_size_and_count(const fs::path& path) {
  SizeAndCount total;
  if (!infra::fs_query::exists(path)) return total;
  std::error_code ec;
  // Folders still to be visited wait on this list instead of the call stack, so deep trees cost no
  // recursion.
  std::vector<fs::path> stack{path};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    fs::directory_iterator it(folder, ec);
    // A folder that cannot be opened adds nothing and the walk goes on, so the total can be lower
    // than what is on disk. A `path` that is a plain file also fails here and yields zero.
    if (ec) continue;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      std::error_code item_ec;
      const fs::file_status st = it->symlink_status(item_ec);
      if (item_ec) continue;
      if (fs::is_directory(st)) {
        stack.push_back(it->path());
      } else if (fs::is_regular_file(st)) {
        const std::uint64_t size = it->file_size(item_ec);
        if (item_ec) continue;
        total.bytes = saturating_add(total.bytes, size);
        if (total.files < std::numeric_limits<std::uint32_t>::max()) ++total.files;
      }
    }
  }
  return total;
}

std::expected<std::uint64_t, std::string> get_launcher_cache_size() {
  // Runs first so that legacy files merged into the cache are part of the sum.
  TRY(ensure_launcher_cache_layout());
  auto root = TRY(cache_root());
  return dir_size_and_count(root).bytes;
}

std::expected<ClearedCache, std::string> clear_launcher_cache() {
  auto root = TRY(cache_root());
  ClearedCache kept;
  if (infra::fs_query::is_folder(root)) {
    TRY(clear_folder(root, root, kept));
  } else if (infra::fs_query::anything_at(root)) {
    // Something other than a folder occupies the cache path; it has to go, or the layout step
    // could not create the folder there.
    std::error_code ec;
    fs::remove(root, ec);
    if (ec) return std::unexpected("Не удалось удалить кэш лаунчера: " + ec.message());
  }
  TRY(ensure_launcher_cache_layout());
  return kept;
}

}  // namespace services::game::cache
