#include "services/game/profile_backups/create_backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "infra/file_text.hpp"
#include "infra/fs_query.hpp"
#include "infra/owned_file.hpp"
#include "infra/place_new.hpp"
#include "infra/random_id.hpp"
#include "infra/temp_file.hpp"
#include "infra/try.hpp"
#include "infra/zip_writer.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/profile_backups/collect.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profile_backups {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 128 * 1024;

// What one backup reports its progress as, to every window: the instance and, when the page
// gave the job an id, that id, by which its job card follows it.
struct BackupProgress {
  app::EventSink& events;
  std::string_view profile_id;
  std::string job_id = game::runtime::current_job_id();
  std::uint64_t total = 0;

  void emit(std::uint64_t written, std::string_view current) const {
    // Keys in sorted order, as nlohmann's default object keeps them.
    nlohmann::json payload = {{"bytes_written", written},
                              {"current_file", current},
                              {"profile_id", profile_id},
                              {"total_bytes", total}};
    if (!job_id.empty()) payload["job_id"] = job_id;
    events.emit("profile-backup-progress", payload.dump());
  }
};

std::expected<void, std::string> check_cancelled() {
  if (game::runtime::download_cancelled()) return std::unexpected(std::string(BACKUP_CANCELLED));
  return {};
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

fs::path suffixed(const fs::path& folder, const std::string& backup_id) {
  return folder / (backup_id + "_" + infra::random_alphanumeric(4) + ".zip");
}

// Not ending in ".zip", so a half-written archive is never listed as a backup; its writer holds
// it locked, which lets a later sweep tell one left by a killed process from one being written.
fs::path temporary_name(const fs::path& folder, const std::string& backup_id) {
  static std::atomic<unsigned> counter{0};
  return folder / ("." + backup_id + ".zip" + std::string(infra::PART_MARK) +
                   std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
}

// Moves the finished archive to `wanted`, or to a fresh suffixed name when another backup took
// it meanwhile; never replaces a file, on disks without hard links too.
std::expected<fs::path, std::string> move_into_place(const fs::path& temp, fs::path wanted,
                                                     const fs::path& folder,
                                                     const std::string& backup_id) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    auto placed = infra::place_new(temp, wanted);
    if (placed) return wanted;
    if (placed.error() != std::errc::file_exists) return std::unexpected(placed.error().message());
    wanted = suffixed(folder, backup_id);
  }
  return std::unexpected("no free backup name");
}

// The archive could not be written (a full disk above all): the backup's file and the writer's
// own words, which carry the system's text.
std::unexpected<std::string> write_failed(const infra::ZipWriter& zip, const fs::path& target) {
  return std::unexpected("Не удалось записать бэкап " + target.string() + ": " +
                         zip.failure_message());
}

// One file's current content into its entry; a file that cannot be opened or is no longer a
// regular file is left out. The job's cancel is looked at before every read, so that even a
// file of some gigabytes ends the backup at once.
std::expected<std::uint64_t, std::string> add_file(infra::ZipWriter& zip, const CollectedFile& file,
                                                   std::time_t started, std::vector<char>& buffer,
                                                   const fs::path& target,
                                                   const BackupProgress& progress,
                                                   std::uint64_t written_before) {
  auto fd = infra::file_text::open_regular(file.full);
  struct stat st {};
  if (!fd || ::fstat(fd->get(), &st) != 0) return 0;
  // A running game rewrites its files; what is there now is what the backup holds.
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (!zip.begin_entry(file.relative, size, started)) return 0;
  std::uint64_t copied = 0;
  std::uint64_t next_figure = kProgressStepBytes;
  while (copied < size) {
    TRY(check_cancelled());
    if (copied >= next_figure) {
      progress.emit(written_before + copied, file.relative);
      next_figure = copied + kProgressStepBytes;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - copied));
    const ssize_t n = ::read(fd->get(), buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(std::system_category().message(errno));
    if (n == 0) break;
    if (!zip.write(std::span<const char>(buffer.data(), static_cast<std::size_t>(n))))
      return write_failed(zip, target);
    copied += static_cast<std::uint64_t>(n);
  }
  return copied;
}

struct RemoveOnFailure {
  fs::path path;
  bool armed = true;
  ~RemoveOnFailure() {
    if (armed) ::unlink(path.c_str());
  }
};

}  // namespace

std::expected<ProfileBackupInfo, std::string> create_profile_backup(app::EventSink& events,
                                                                    std::string_view profile_id) {
  // No writer moves or changes the instance while its files are read, so a backup that answers
  // holds every file it lists; the folder is found once the hold is had.
  const auto hold = TRY(game::settings::hold_instance_for_reading(
      profile_id, game::job_waits::hold_wait(events, "backup", std::string(profile_id))));
  const fs::path dir = TRY(profiles::existing_instance_folder(profile_id));
  const auto config = TRY(load_instance_config(dir));
  const std::uint64_t now = profiles::unix_seconds_now();
  const std::string backup_id = format_backup_id(now);

  const fs::path folder = TRY(profile_backups_dir(profile_id));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("Не удалось создать папку бэкапов: " + ec.message());
  // What a killed backup left would fill the disk for ever.
  infra::remove_abandoned_partial_files_in(folder);
  fs::path target = folder / (backup_id + ".zip");
  if (infra::fs_query::anything_at(target)) target = suffixed(folder, backup_id);

  const auto files = TRY(collect_files(dir, folder));
  std::uint64_t total = 0;
  for (const CollectedFile& f : files) total = saturating_add(total, f.size);
  const BackupManifest manifest{.version = 1,
                                .profile_id = config.id,
                                .profile_name = config.name,
                                .created_at = now,
                                .game_version = config.game_version,
                                .loader = config.loader,
                                .loader_version = config.loader_version};
  const std::string manifest_text = json::write_pretty(manifest);
  const BackupProgress progress{.events = events,
                                .profile_id = profile_id,
                                .total = saturating_add(total, manifest_text.size())};

  // Held until the archive has its name (or is removed), so that no sweep takes it meanwhile.
  auto partial = infra::create_held([&] { return temporary_name(folder, backup_id); });
  if (!partial)
    return std::unexpected(partial.error() == ENOSPC
                               ? "Недостаточно места"
                               : std::system_category().message(partial.error()));
  const fs::path temp = partial->path;
  RemoveOnFailure cleanup{temp};
  auto zip = TRY(infra::ZipWriter::to_held_file(partial->file.get()));
  const std::time_t started = static_cast<std::time_t>(now);
  if (!zip.add_entry(kManifestEntry, manifest_text, started)) return write_failed(zip, target);
  std::uint64_t written = manifest_text.size();
  progress.emit(written, kManifestEntry);

  std::vector<char> buffer(kChunk);
  for (const CollectedFile& file : files) {
    TRY(check_cancelled());
    progress.emit(written, file.relative);
    written += TRY(add_file(zip, file, started, buffer, target, progress, written));
  }
  TRY(check_cancelled());
  if (!zip.finish()) return write_failed(zip, target);
  const fs::path final_path = TRY(move_into_place(temp, target, folder, backup_id));
  cleanup.armed = false;

  auto info = backup_info_from_path(profile_id, final_path);
  if (!info) return std::unexpected("Бэкап создан, но не удалось прочитать метаданные");
  const nlohmann::json finished = {{"backup", nlohmann::json::parse(json::write_compact(*info))},
                                   {"profile_id", profile_id}};
  events.emit("profile-backup-finished", finished.dump());
  return std::move(*info);
}

}  // namespace services::game::profile_backups
