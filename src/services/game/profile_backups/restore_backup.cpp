#include "services/game/profile_backups/restore_backup.hpp"

#include <filesystem>
#include <system_error>

#include "app/game_root_lock.hpp"
#include "infra/file_lock.hpp"
#include "infra/inside_path.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_writer.hpp"
#include "infra/utf8.hpp"
#include "infra/zip_reader.hpp"
#include "models/events.hpp"
#include "services/game/profile_backups/backup_files.hpp"
#include "services/game/profiles/config_file.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::profile_backups {

namespace fs = std::filesystem;
using models::profile::InstanceConfig;
using models::profile::InstanceProfileSummary;

namespace {

std::expected<infra::ZipReader, std::string> open_backup(const fs::path& file) {
  return infra::ZipReader::open(file, "Не удалось открыть бэкап: ", "Ошибка чтения ZIP бэкапа: ");
}

struct Source {
  std::string name;
  std::string game_version;
  std::string loader;
  std::optional<std::string> loader_version;
  // What the unpack will write, as the archive declares it: the total of its progress.
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
};

// The restore's figures to every window, once per file and within large ones.
class RestoreProgress {
 public:
  RestoreProgress(app::EventSink& events, std::string_view profile_id, std::string_view backup_id,
                  const Source& source)
      : events_(events) {
    payload_.profile_id = profile_id;
    payload_.backup_id = backup_id;
    payload_.bytes_total = source.bytes;
    payload_.files_total = source.files;
    if (std::string job = game::runtime::current_job_id(); !job.empty())
      payload_.job_id = std::move(job);
  }

  void emit() { events_.emit(payload_.event_name, models::events::to_json(payload_)); }
  void bytes(std::uint64_t n) {
    payload_.bytes_done += n;
    if (payload_.bytes_done >= next_figure_) {
      emit();
      next_figure_ = payload_.bytes_done + kProgressStepBytes;
    }
  }
  void file_done() {
    ++payload_.files_done;
    emit();
  }

 private:
  app::EventSink& events_;
  models::events::RestoreProgressPayload payload_;
  std::uint64_t next_figure_ = kProgressStepBytes;
};

bool unpacked(const std::string& name);

// The archive's config.json, else its manifest; a manifest whose bytes cannot be read ends the
// restore, any other trouble only means that document is missing.
std::expected<Source, std::string> read_source(const fs::path& file) {
  std::optional<BackupManifest> manifest;
  std::optional<InstanceConfig> config;
  std::pair<std::uint64_t, std::uint64_t> bytes_files{0, 0};
  auto reader = TRY(open_backup(file));
  for (;;) {
    auto header = reader.next();
    if (!header || !*header) break;
    if (!(*header)->is_file) continue;
    const auto name = infra::normalized_relative_path((*header)->name);
    if (name && unpacked(*name)) {
      ++bytes_files.second;
      bytes_files.first += (*header)->size;
    }
    if (name == kManifestEntry && !manifest) {
      auto text = reader.read_all(kMaxDocumentBytes);
      if (!text) return std::unexpected("Ошибка чтения манифеста: " + text.error());
      if (!infra::utf8::is_valid(*text))
        return std::unexpected("Ошибка чтения манифеста: stream did not contain valid UTF-8");
      if (auto parsed = json::read<BackupManifest>(*text)) manifest = std::move(*parsed);
    } else if (name == "config.json" && !config) {
      if (auto text = reader.read_all(kMaxDocumentBytes))
        if (auto parsed = json::read<InstanceConfig>(*text)) config = std::move(*parsed);
    }
  }
  const auto [bytes, files] = bytes_files;
  if (config)
    return Source{config->name, config->game_version, config->loader, config->loader_version, bytes,
                  files};
  if (manifest)
    return Source{manifest->profile_name,
                  manifest->game_version,
                  manifest->loader,
                  manifest->loader_version,
                  bytes,
                  files};
  return std::unexpected("В бэкапе нет config.json / манифеста");
}

// Names that are never unpacked: folders, the new instance's own config (and its backup copy,
// which would carry the old id), the manifest and skipped folders. A name that could climb out
// is refused where the target is joined; "Мир..копия" is an ordinary name.
bool unpacked(const std::string& name) {
  if (name.empty() || name.ends_with('/')) return false;
  if (infra::text::equals_ascii_ci(name, "config.json") ||
      infra::text::equals_ascii_ci(name, "config.json.bak") || name == kManifestEntry)
    return false;
  return !should_skip_entry(name);
}

std::string unpack_failure(const infra::unpack::WriteError& error, const fs::path& target) {
  switch (error.step) {
    case infra::unpack::Step::make_folder:
      return "Не удалось создать папку " + target.parent_path().string() + ": " + error.message;
    case infra::unpack::Step::create_file:
      return "Не удалось создать " + target.string() + ": " + error.message;
    case infra::unpack::Step::copy:
      break;
  }
  return "Не удалось распаковать " + target.string() + ": " + error.message;
}

// Unpacks the archive's files into the new folder; the job's cancel is looked at before every
// read, so that a restore of some gigabytes ends at once on it.
std::expected<void, std::string> unpack_into(const fs::path& file, const fs::path& folder,
                                             RestoreProgress& progress) {
  auto reader = TRY(open_backup(file));
  auto budget = infra::unpack::Budget::for_file(file, BACKUP_UNPACK_LIMITS);
  if (!budget) return std::unexpected("Не удалось открыть бэкап: " + budget.error());
  infra::unpack::Writer writer(std::move(*budget), folder);
  for (;;) {
    auto header = reader.next();
    if (!header) return std::unexpected("Ошибка чтения файла в ZIP: " + header.error());
    if (!*header) break;
    // One spelling before any filter: "./config.json" is the config, "./logs/x" a log.
    const auto name = infra::normalized_relative_path((*header)->name);
    if (!(*header)->is_file || !name || !unpacked(*name)) continue;
    const auto target = infra::entry_path_inside(folder, *name);
    if (!target) continue;
    bool cancelled = false;
    const auto read = [&](std::span<char> buffer) -> std::expected<std::size_t, std::string> {
      if (game::runtime::download_cancelled()) {
        cancelled = true;
        return std::unexpected(std::string(RESTORE_CANCELLED));
      }
      const std::size_t n = TRY(reader.read(buffer));
      progress.bytes(n);
      return n;
    };
    // Written as a plain file that replaces what creation put there; a link planted at the
    // name is replaced, never followed.
    if (auto written = writer.write_file(*target, read); !written)
      return std::unexpected(cancelled ? std::string(RESTORE_CANCELLED)
                                       : unpack_failure(written.error(), *target));
    progress.file_done();
  }
  writer.commit();
  return {};
}

}  // namespace

std::expected<InstanceProfileSummary, std::string> restore_profile_backup_as_new(
    app::EventSink& events, std::string_view profile_id, std::string_view backup_id) {
  // The backups lie under the game root: it stays in place from the backup's finding on.
  const auto brief = infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE);
  const auto root_held = TRY(app::game_root_lock::hold_in_place(brief));
  const fs::path file = TRY(find_backup(profile_id, backup_id));
  const Source source = TRY(read_source(file));
  // Held from its creation while it is filled; a restore that does not finish removes it again
  // rather than leave a half-filled instance in the list.
  auto held = TRY(
      profiles::create_held_profile({.name = source.name + " (бэкап)",
                                     .game_version = source.game_version,
                                     .loader = source.loader,
                                     .loader_version = source.loader_version,
                                     .icon_source_path = std::nullopt,
                                     .initial_settings = std::nullopt},
                                    infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  const InstanceProfileSummary created = held.summary;
  return profiles::fill_or_remove(
      std::move(held),
      [&](const fs::path& dir) -> std::expected<InstanceProfileSummary, std::string> {
        RestoreProgress progress(events, profile_id, backup_id, source);
        progress.emit();
        TRY(unpack_into(file, dir, progress));
        auto config = TRY(load_instance_config(dir));
        const fs::path icon = dir / "icon.png";
        std::error_code ec;
        if (fs::is_regular_file(icon, ec)) {
          config.icon_path =
              infra::utf8::is_valid(icon.string()) ? std::optional(icon.string()) : std::nullopt;
          TRY(profiles::write_instance_config(dir / "config.json", config));
        }
        auto summary = profiles::instance_profile_summary_for_dir(config, dir);
        return summary ? std::move(*summary) : created;
      });
}

}  // namespace services::game::profile_backups
