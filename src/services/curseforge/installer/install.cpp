/*
 * Installs a modpack archive in a fixed order: manifest, folders, overrides, then the required
 * mods. Two entry points wrap that core: one fills an existing instance under a hold, the other
 * creates an instance, fills it while held and deletes it if the install fails. Both turn progress
 * reports into events through a sink bound to the caller's event sink. The overrides are written
 * before the mods but count as provisional until the mods' names are checked, and the commit
 * happens inside a callback given to the mod downloader.
 */
#include "services/curseforge/installer/install.hpp"

#include <cstdio>
#include <system_error>

#include "infra/file_lock.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_probe.hpp"
#include "infra/utf8.hpp"
#include "models/events.hpp"
#include "services/curseforge/installer/manifest.hpp"
#include "services/curseforge/installer/overrides.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/profiles/lifecycle.hpp"
#include "services/game/profiles/shown_name.hpp"
#include "services/game/profiles/summary.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/modrinth/download/file_path.hpp"

namespace services::curseforge::installer {
namespace {

namespace fs = std::filesystem;
namespace profiles = services::game::profiles;

constexpr std::string_view PACK_NAME_FALLBACK = "CurseForge Pack";

// The manifest's name is returned as written and trimmed only to see whether it is blank. With a
// blank name, Sky.zip gives "Sky"; a stem that is empty or not UTF-8 gives the fixed fallback.
std::string pack_name(const Manifest& manifest, const fs::path& zip) {
  if (manifest.name && !infra::text::trim(*manifest.name).empty()) return *manifest.name;
  const std::string stem = zip.stem().string();
  if (!stem.empty() && infra::utf8::is_valid(stem)) return stem;
  return std::string(PACK_NAME_FALLBACK);
}

// An empty path, a failed status query and a missing file share one message. Whether the file
// really is a zip shows only when the manifest is read.
std::expected<fs::path, std::string> existing_zip(std::string_view argument) {
  const fs::path path = modrinth::download::resolve_file_path(argument);
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (path.empty() || ec || status.type() == fs::file_type::not_found)
    return std::unexpected(std::string("Файл .zip CurseForge не найден"));
  return path;
}

// The returned function keeps a reference to `events`, so it must not outlive it.
ProgressSink sink_of(app::EventSink& events) {
  return [&events](const InstallProgress& progress) { emit_progress(events, progress); };
}

// Sent before the archive is looked up, so the page sees a start even when the path proves wrong.
// The two counts are left unset here, whereas the core's own "start" report follows later with 0
// of 0.
void emit_start_without_counts(app::EventSink& events) {
  models::events::CurseforgeInstallProgressPayload payload;
  payload.phase = "start";
  payload.message = "Чтение manifest.json";
  events.emit(models::events::CurseforgeInstallProgressPayload::event_name,
              models::events::to_json(payload));
}

// The mods against the overrides and against each other: two files of the manifest saved under
// one name, or a name that the disk takes for another file's (mods/A.jar and mods/a.jar where
// letter case is ignored), refuse the pack by both names. One file listed twice is one file.
std::expected<void, std::string> check_mod_names(const fs::path& instance,
                                                 const std::vector<ModTarget>& targets,
                                                 const infra::unpack::Writer& overrides) {
  std::vector<std::string> relative;
  std::vector<std::string> what;
  for (const auto& target : targets) {
    // The comparison works on paths inside the instance: a target <instance>/mods/a.jar becomes
    // mods/a.jar. This is done on the text alone, without touching the disk.
    relative.push_back(target.path.lexically_relative(instance).string());
    what.push_back("projectID=" + std::to_string(target.file->project_id) +
                   " fileID=" + std::to_string(target.file->file_id));
  }
  std::vector<infra::unpack::ListedFile> files;
  // Built in a second loop, once both vectors have stopped growing: a view taken into one of their
  // strings earlier could dangle when the vector reallocates.
  for (std::size_t i = 0; i < targets.size(); ++i) files.push_back({relative[i], what[i]});
  if (auto apart = infra::unpack::check_names_kept_apart(instance, files, &overrides); !apart)
    return std::unexpected("Не удалось сохранить мод " + apart.error().entry + ": " +
                           apart.error().message);
  return {};
}

}  // namespace

void emit_progress(app::EventSink& events, const InstallProgress& progress) {
  models::events::CurseforgeInstallProgressPayload payload;
  payload.phase = progress.phase;
  payload.current = progress.current;
  payload.total = progress.total;
  payload.message = progress.message;
  events.emit(models::events::CurseforgeInstallProgressPayload::event_name,
              models::events::to_json(payload));
}

// An error means the install stopped. Mods that could not be downloaded are no error: they are
// listed in the result, whose `success` is then false.
std::expected<InstallationResult, std::string> install_curseforge_zip(const ProgressSink& sink,
                                                                      const fs::path& zip,
                                                                      const fs::path& instance,
                                                                      unsigned concurrency) {
  sink(InstallProgress{"start", "Чтение manifest.json", 0, 0});
  const Manifest manifest = TRY(read_manifest_from_zip(zip)).manifest;
  const LoaderChoice loader = primary_loader(manifest.minecraft);
  std::string name = pack_name(manifest, zip);
  std::error_code ec;
  fs::create_directories(instance, ec);
  // An existing folder is fine: create_directories then returns false but leaves `ec` clear, which
  // is why `ec` is tested and not the return value.
  if (ec) return std::unexpected("Не удалось создать папку экземпляра: " + ec.message());
  const fs::path mods = instance / "mods";
  fs::create_directories(mods, ec);
  if (ec) return std::unexpected("Не удалось создать папку mods: " + ec.message());

  sink(InstallProgress{"overrides", "Распаковка " + manifest.overrides + "/", 0, 0});
  // The overrides stay once the mods' names have proved that none takes another file's place.
  infra::unpack::Writer overrides(TRY(overrides_budget(zip)), instance);
  // A failure returns with `overrides` uncommitted, and the writer then takes back what it has
  // written.
  const std::uint32_t extracted =
      TRY(extract_overrides(zip, manifest.overrides, instance, overrides));
  sink(InstallProgress{"overrides", "Распаковано файлов overrides: " + std::to_string(extracted),
                       extracted, extracted});

  // Files marked as not required are left out of the total: a manifest of 10 files with 2 optional
  // ones counts 8.
  std::uint32_t mods_total = 0;
  for (const auto& file : manifest.files)
    if (file.required) ++mods_total;
  // The check must come before the commit: a clash of names returns early and leaves the overrides
  // to be taken back. Once committed they stay, even if the downloads are cancelled or fail
  // afterwards.
  const auto names_apart =
      [&](const std::vector<ModTarget>& targets) -> std::expected<void, std::string> {
    TRY(check_mod_names(instance, targets, overrides));
    overrides.commit();
    return {};
  };
  // The check is passed in and not called here because the mods' target paths depend on file names
  // that CurseForge has to supply first.
  ModDownloadsOutcome mods_outcome =
      TRY(download_manifest_mods(manifest.files, mods, concurrency, sink, names_apart));
  // Keeps the overrides also if the downloads succeed without the callback having run; otherwise
  // it repeats the commit made there.
  overrides.commit();
  const std::string instance_text = instance.string();
  // The path goes into the result, which the page receives as JSON text, so it has to be valid
  // UTF-8.
  if (!infra::utf8::is_valid(instance_text))
    return std::unexpected(std::string("Путь к экземпляру не в UTF-8"));

  // One failed mod is enough to make this false, yet the install still ends with "done" and
  // returns a result, so an instance created for the pack is kept.
  const bool success = mods_outcome.failed.empty();
  sink(InstallProgress{"done",
                       success ? std::string("Установка CurseForge-сборки завершена")
                               : "Установка завершена с предупреждениями: не скачано " +
                                     std::to_string(mods_outcome.failed.size()) + " мод(ов)",
                       mods_outcome.downloaded, mods_total});
  return InstallationResult{.name = std::move(name),
                            .minecraft_version = manifest.minecraft.version,
                            .loader = loader.loader,
                            .loader_version = loader.loader_version,
                            .loader_id = loader.loader_id,
                            .mods_downloaded = mods_outcome.downloaded,
                            .mods_total = mods_total,
                            .failed_mods = std::move(mods_outcome.failed),
                            .instance_dir = instance_text,
                            .success = success};
}

std::expected<InstallationResult, std::string> install_curseforge_zip_into_profile(
    app::EventSink& events, std::string_view profile_id, std::string_view zip_path) {
  // The instance is held for the whole install, its folder found once the hold is had.
  const auto hold = TRY(game::settings::hold_instance(
      profile_id, game::job_waits::hold_wait(events, "modpack", std::string(profile_id))));
  const fs::path folder = TRY(game::settings::existing_instance_dir(profile_id));
  // Looked up only after the hold is had, so a wrong archive path is reported after any wait for
  // the instance.
  const fs::path zip = TRY(existing_zip(zip_path));
  return install_curseforge_zip(sink_of(events), zip, folder, MOD_DOWNLOAD_CONCURRENCY);
}

std::expected<std::pair<Summary, InstallationResult>, std::string>
install_curseforge_zip_as_new_profile(app::EventSink& events, std::string_view zip_path) {
  emit_start_without_counts(events);
  const fs::path zip = TRY(existing_zip(zip_path));
  // Read here for the new instance's name, game version and loader, and read again by the core. A
  // broken manifest fails at this point, before an instance exists that would have to be removed.
  const Manifest manifest = TRY(read_manifest_from_zip(zip)).manifest;
  const LoaderChoice loader = primary_loader(manifest.minecraft);
  // Held from its creation while it is filled, and let go before a failed one is removed.
  auto [summary, hold] = TRY(
      profiles::create_held_profile({.name = pack_name(manifest, zip),
                                     .game_version = manifest.minecraft.version,
                                     .loader = loader.loader,
                                     .loader_version = loader.loader_version,
                                     .icon_source_path = {},
                                     .initial_settings = {}},
                                    infra::file_lock::brief_wait(infra::file_lock::BRIEF_GRACE)));
  const fs::path folder = TRY(game::settings::instance_dir(summary.id));
  // A pack installed beside an instance that shows its name is told apart by its folder's.
  Summary& made = summary;
  // The steps run inside a lambda so that an early return from TRY leaves only the lambda. Its
  // error lands in `result`, and the release and removal below still take place.
  auto result = [&]() -> std::expected<InstallationResult, std::string> {
    TRY(profiles::tell_apart_by_folder(made));
    return install_curseforge_zip(sink_of(events), zip, folder, MOD_DOWNLOAD_CONCURRENCY);
  }();
  // Let go on success as well, so the totals are filled in after the hold has ended.
  hold = {};
  if (!result) {
    // A half-filled instance is worse than none: the failure removes it whatever the cause.
    if (auto removed = profiles::delete_profile(summary.id); !removed)
      std::fprintf(stderr, "[curseforge_installer] не удалось удалить сборку %s: %s\n",
                   summary.id.c_str(), removed.error().c_str());
    // The caller gets the error of the install. A failed removal goes only to stderr, so it cannot
    // hide the cause.
    return std::unexpected(std::move(result.error()));
  }
  // The summary dates from the creation of the then unfilled instance, so its content totals are
  // brought up to date before it is returned.
  TRY(profiles::fill_content_totals(summary, folder));
  return std::pair{std::move(summary), std::move(*result)};
}

}  // namespace services::curseforge::installer
