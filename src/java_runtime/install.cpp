/*
 * Brings a Java runtime folder to a complete state and hands back the path of its java executable.
 * An ordinary call takes the install lock and looks for a finished install; when there is none, it
 * fetches the manifest and goes through its entries, keeping files that already match. The marker
 * file ties the steps together: it is taken away before files change, written last, and looked for
 * first by the next call. A forced reinstall runs the same steps in a staging folder and swaps the
 * result in by renames.
 */
#include "java_runtime/install.hpp"

#include <system_error>

#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "java_runtime/client.hpp"
#include "java_runtime/file_check.hpp"
#include "java_runtime/install_lock.hpp"
#include "java_runtime/log.hpp"
#include "java_runtime/manifest.hpp"
#include "java_runtime/runtime_folder.hpp"

namespace java_runtime {
namespace {

namespace fs = std::filesystem;

void remove_all_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// A hidden name in the same parent folder, so that swapping is a rename and not a copy: "jre" with
// ".staging" gives ".jre.staging" beside it.
fs::path sibling(const fs::path& folder, std::string_view suffix) {
  return folder.parent_path() / ("." + folder.filename().string() + std::string(suffix));
}

// Whole or not at all, and on the disk once it is there: a start trusts the folder it marks.
std::expected<void, std::string> write_marker(const fs::path& folder) {
  if (auto written = infra::fs_atomic::replace_whole(folder / INSTALL_MARKER, "ok"); !written)
    return std::unexpected("Не удалось записать маркер завершения установки Java: " +
                           written.error());
  return {};
}

// Brings one manifest entry to its place below the folder. Entries that are skipped or have no
// target there count as done, so they do not stop the install.
std::expected<void, std::string> install_entry(const infra::http::Client& client,
                                               const fs::path& folder, const std::string& rel,
                                               const FileEntry& entry, const Sleeper& sleep) {
  const EntryKind kind = entry_kind(entry);
  if (kind == EntryKind::skipped) return {};
  const auto target = entry_target(folder, rel);
  if (!target) return {};  // would leave the runtime folder
  std::error_code ec;
  if (kind == EntryKind::directory) {
    fs::create_directories(*target, ec);
    if (ec) return std::unexpected(ec.message());
    return {};
  }
  // The parent is made here as well, so a file does not depend on its directory entry having come
  // earlier.
  fs::create_directories(target->parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  const RawFile& raw = *entry.downloads->raw;
  const auto cached = verify_cache(*target, raw.size, raw.sha1);
  // A file that could not be read is treated like one that does not match: it is downloaded again.
  // This is what lets an interrupted install go on without fetching its good files twice.
  if (!cached || !*cached) {
    TRY(download_java_file(client, {rel, raw.url, *target, raw.sha1, raw.size}, sleep));
  }
  // Reached for a kept file too, whose bit may have been lost since. A failure here does not end
  // the install.
  if (entry.executable) infra::ignore_failure(set_executable(*target, Execute::on));
  return {};
}

// Downloads the component's files into `folder`, checks the result and marks it complete.
// Gives the java executable inside `folder`.
std::expected<fs::path, std::string> install_into(const fs::path& folder,
                                                  std::string_view component, std::uint8_t major,
                                                  const Sleeper& sleep) {
  log("Установка Java " + std::to_string(major) + " (" + std::string(component) + ") для " +
      std::string(runtime_platform()));
  const infra::http::Client client = http_client();
  // Fetched before the folder is touched, so a failed request leaves an existing folder and its
  // marker as they were.
  auto manifest = TRY(fetch_file_manifest(client, component));

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  // From here on the folder may be half done. Without its marker find_ready does not take it for
  // complete if the install stops midway.
  fs::remove(folder / INSTALL_MARKER, ec);

  for (const auto& [rel, entry] : install_order(manifest)) {
    // Asked before each entry, since entries that need no download would otherwise run on after a
    // cancel.
    TRY(unless_cancelled());
    TRY(install_entry(client, folder, rel, entry, sleep));
  }

  const fs::path java = java_bin_path(folder);
  if (!infra::fs_query::is_file(java))
    return std::unexpected("Бинарник Java не найден после установки");
  const auto home = java_home_of(java);
  if (!home) return std::unexpected("Не удалось определить JAVA_HOME");
  // Files that each passed their own check may still not make up a usable runtime, so the whole is
  // checked before the marker vouches for it.
  if (!is_runtime_ready(*home, major))
    return std::unexpected("Установленная Java повреждена (проверка готовности не пройдена)");
  TRY(write_marker(folder));
  return java;
}

std::string removal_failure(const fs::path& folder, const std::error_code& ec) {
  return "Не удалось удалить Java runtime " + folder.string() + ": " + ec.message();
}

// A forced reinstall: the replacement is built in a staging folder and swapped in only once it
// is complete; until then, and whenever the reinstall fails, the old runtime stays as it was.
std::expected<fs::path, std::string> replace_runtime(const fs::path& folder,
                                                     std::string_view component, std::uint8_t major,
                                                     const Sleeper& sleep) {
  const fs::path staging = sibling(folder, ".staging");
  const fs::path previous = sibling(folder, ".previous");
  std::error_code ec;
  remove_all_quietly(previous);
  // Leftovers of an earlier attempt must not end up in the new runtime, so failing to clear them
  // ends the reinstall. A leftover previous folder is dropped quietly, as the rename below reports
  // it if it is in the way.
  fs::remove_all(staging, ec);
  if (ec) return std::unexpected(removal_failure(staging, ec));

  // The old folder must be movable for the swap; find out before downloading anything.
  fs::rename(folder, previous, ec);
  if (ec) return std::unexpected(removal_failure(folder, ec));
  fs::rename(previous, folder, ec);
  if (ec) return std::unexpected(removal_failure(folder, ec));

  auto installed = install_into(staging, component, major, sleep);
  if (!installed) {
    remove_all_quietly(staging);
    return std::unexpected(installed.error());
  }
  // The swap takes two renames: the old runtime steps aside, then the staged one takes its name.
  // If the first fails, the old runtime is still in place and just the staging folder is dropped.
  fs::rename(folder, previous, ec);
  if (ec) {
    remove_all_quietly(staging);
    return std::unexpected(removal_failure(folder, ec));
  }
  fs::rename(staging, folder, ec);
  if (ec) {
    // The name is free at this point, so the old runtime is moved back; a separate error code
    // keeps the cause of the failed swap for the message.
    std::error_code restore;
    fs::rename(previous, folder, restore);
    remove_all_quietly(staging);
    return std::unexpected("Не удалось финализировать " + folder.string() + ": " + ec.message());
  }
  remove_all_quietly(previous);
  // Worked out anew because the path install_into gave points into the staging folder, which has
  // been renamed.
  return java_bin_path(folder);
}

// What find_ready does with the marker of a runtime that fails its check. Removing it changes the
// folder, which is for callers holding the install lock; without the lock it is kept.
enum class StaleMarker { removed, kept };

// Goes from cheap to costly: marker, java file, then the readiness check. A runtime that is absent
// or incomplete gives none; the error side is for a folder path that runtime_dir could not give.
std::expected<std::optional<std::string>, std::string> find_ready(const fs::path& game_root,
                                                                  std::string_view component,
                                                                  std::uint8_t major,
                                                                  StaleMarker stale) {
  auto folder = TRY(runtime_dir(game_root, component, major));
  const fs::path marker = folder / INSTALL_MARKER;
  if (!infra::fs_query::is_file(marker)) return std::nullopt;
  const fs::path java = java_bin_path(folder);
  if (!infra::fs_query::is_file(java)) return std::nullopt;
  if (has_ready_java(folder, major)) return java.string();
  std::error_code ec;
  if (stale == StaleMarker::removed) fs::remove(marker, ec);
  return std::nullopt;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> resolve_existing(const fs::path& game_root,
                                                                        std::string_view component,
                                                                        std::uint8_t major) {
  return find_ready(game_root, component, major, StaleMarker::removed);
}

std::expected<std::string, std::string> ensure_java_runtime_inner(const fs::path& game_root,
                                                                  std::string_view component,
                                                                  std::uint8_t major, Force force,
                                                                  const Sleeper& sleep) {
  auto folder = TRY(runtime_dir(game_root, component, major));

  std::expected<fs::path, std::string> java;
  // Forcing matters just when there is a folder to replace; with none, the call goes on as an
  // ordinary install.
  if (force == Force::yes && infra::fs_query::exists(folder)) {
    log("Принудительная переустановка Java " + std::to_string(major) + " (" +
        std::string(component) + ")");
    java = replace_runtime(folder, component, major, sleep);
  } else {
    auto existing = TRY(resolve_existing(game_root, component, major));
    if (existing) {
      log("Найден готовый Java " + std::to_string(major) + ": " + *existing);
      return *existing;
    }
    java = install_into(folder, component, major, sleep);
  }
  const fs::path installed = TRY(std::move(java));
  log("Готово: " + installed.string());
  return installed.string();
}

std::expected<std::string, std::string> ensure_java_runtime(
    const fs::path& game_root, std::string_view component, std::uint8_t major,
    const infra::file_lock::WaitWatch& watch) {
  auto hold = InstallLockGuard::take(JAVA_INSTALL_LOCK, game_root, watch);
  if (!hold) {
    // The stop is asked again to tell a cancelled wait from a lock that could not be had: after a
    // cancel the failure is returned without looking for a runtime.
    if (watch.stop && watch.stop()) return std::unexpected(hold.error());
    // Where no install can be locked (a read-only game root, say) a ready runtime is still
    // found, by reading alone; anything to install needs the lock.
    if (auto ready = find_ready(game_root, component, major, StaleMarker::kept); ready && *ready) {
      log("Найден готовый Java " + std::to_string(major) + ": " + **ready);
      return **ready;
    }
    return std::unexpected(hold.error());
  }
  // The guard lives until this returns, so the search, the downloads and the marker all fall under
  // one hold of the lock.
  return ensure_java_runtime_inner(game_root, component, major, Force::no);
}

}  // namespace java_runtime
