/*
 * Turns a version description into an installed version. install_version fetches the text and
 * install_local_version reads it from disk; both hand it to install_version_from_json, which takes
 * a hold on the version, downloads the client jar, runs the library tasks, then gets the assets
 * and the logging file, and writes the JSON. One DownloadProgress serves the jar, the libraries
 * and the logging file, and its count is passed on to the assets. A failed download or write ends
 * the installation with its message, without undoing the earlier steps.
 */
#include "services/game/install/vanilla.hpp"

#include "app/path_component.hpp"
#include "app/paths.hpp"
#include "app/relative_path.hpp"
#include "infra/file_text.hpp"
#include "infra/fill.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/fs_query.hpp"
#include "infra/sha1.hpp"
#include "infra/try.hpp"
#include "json/record.hpp"
#include "services/game/console.hpp"
#include "services/game/install/asset_survey.hpp"
#include "services/game/install/assets.hpp"
#include "services/game/install/download_total.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/log_config.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/library_coordinates.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/downloads/task_group.hpp"
#include "services/game/runtime/launch_prep/version_natives.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::install {

using infra::fill;
using infra::fs_atomic::Flush;
using infra::fs_atomic::replace_whole;
using runtime::launch_prep::extract_version_natives;

namespace {

namespace fs = std::filesystem;
namespace dl = runtime::downloads;
using console::log_to_console;
using version_types::Library;
using version_types::LibraryArtifact;

// How a task decides whether to unpack the jar it downloaded: by_path goes by the artifact's path
// and is used for a library's main artifact; always is for a jar already resolved as the library's
// native one.
enum class NativeCheck { by_path, always };

// Everything one installation's library tasks share; it outlives the task group.
struct LibraryPhase {
  const infra::http::Client& client;
  dl::DownloadProgress& progress;
  const fs::path& natives_dir;
  std::string_view version_id;
  PresentLibraries present;
};

// Whether a present jar stays: always for a plain installation; for a repair only when it
// has no published SHA-1 or still matches it. A jar that does not match is removed.
bool keeps_present(const LibraryPhase& phase, const fs::path& file,
                   const LibraryArtifact& artifact) {
  if (!infra::fs_query::anything_at(file)) return false;
  if (phase.present == PresentLibraries::kept || !artifact.sha1) return true;
  // Reached only in a repair and with a published sum. A file that cannot be hashed counts as a
  // mismatch, so it is removed and downloaded again.
  auto actual = dl::sha1_hex_of_file(file);
  if (actual && infra::sha1::hex_equal(*actual, *artifact.sha1)) return true;
  std::error_code ignored;
  fs::remove(file, ignored);
  return false;
}

// The returned task owns its path but keeps references to the phase, the library and the artifact.
// The version's library list must therefore stay unchanged until the group has been waited for.
dl::TaskGroup::Task library_task(const LibraryPhase& phase, const Library& library,
                                 const LibraryArtifact& artifact, fs::path file,
                                 NativeCheck check) {
  return [&phase, &library, &artifact, file = std::move(file),
          check]() -> std::expected<void, std::string> {
    std::optional<std::string> sha1 = artifact.sha1;
    // The lookup runs inside the task, so the extra request does not hold up the planning of the
    // other libraries. When it finds nothing, the download is given no sum.
    if (!sha1) sha1 = dl::try_fetch_remote_sha1(phase.client, artifact.url);
    // Planned only for a jar that was not there.
    dl::FileDownload download{artifact.url, file, sha1};
    download.seen_absent = true;
    download.declared_size = artifact.size;
    TRY(dl::download_file_checked(phase.client, download, phase.progress));
    // Unpacking comes after the checked download has succeeded, since TRY has already left the
    // task on a failure.
    if (check == NativeCheck::always || library_rules::is_probably_native_jar_path(artifact.path))
      extract_version_natives(file, phase.natives_dir, phase.version_id, library.name,
                              artifact.path);
    return {};
  };
}

// Queues the library's missing jars and unpacks its present native jars. A present artifact
// ends the library's turn: its native classifier is left for a later run.
std::expected<void, std::string> plan_library(const LibraryPhase& phase, dl::TaskGroup& tasks,
                                              const Library& library,
                                              const fs::path& libraries_dir) {
  if (const auto& artifact = library.downloads.artifact) {
    // The path comes from the version JSON. One that cannot be joined inside the libraries folder
    // ends the planning with an error instead of being skipped.
    auto file = TRY(app::paths::join_inside(libraries_dir, artifact->path));
    if (keeps_present(phase, file, *artifact)) {
      if (library_rules::is_probably_native_jar_path(artifact->path))
        extract_version_natives(file, phase.natives_dir, phase.version_id, library.name,
                                artifact->path);
      return {};
    }
    tasks.spawn(library_task(phase, library, *artifact, std::move(file), NativeCheck::by_path),
                artifact->size);
  }
  // Reached when the library has no main artifact or when that artifact was just queued, so one
  // library can queue two downloads.
  if (const LibraryArtifact* native = library_rules::resolve_native_artifact(library)) {
    auto file = TRY(app::paths::join_inside(libraries_dir, native->path));
    if (keeps_present(phase, file, *native)) {
      extract_version_natives(file, phase.natives_dir, phase.version_id, library.name,
                              native->path);
      return {};
    }
    tasks.spawn(library_task(phase, library, *native, std::move(file), NativeCheck::always),
                native->size);
  }
  return {};
}

}  // namespace

// The id is only logged here; install_version_from_json checks it before any path is built from
// it.
std::expected<void, std::string> install_version(app::EventSink& app, std::string_view version_id,
                                                 std::string_view url, PresentLibraries present) {
  const infra::http::Client client = infra::http::http_client();
  log_to_console(app,
                 fill("[Vanilla] Начало установки версии {}\nURL манифеста: {}", version_id, url));
  auto text = TRY(dl::download_text_with_retries(client, url, dl::DEFAULT_ATTEMPTS));
  return install_version_from_json(app, version_id, text, present);
}

std::expected<void, std::string> install_local_version(app::EventSink& app,
                                                       std::string_view version_id,
                                                       PresentLibraries present) {
  // Checked here as well as in install_version_from_json, because the id goes into a path before
  // that call.
  if (auto valid = app::paths::validate_path_component(version_id); !valid) return valid;
  auto versions = TRY(services::game::settings::versions_dir());
  const fs::path file = versions / std::string(version_id) / (std::string(version_id) + ".json");
  auto text = infra::file_text::read_text(file, infra::file_text::File::version_document);
  if (!text)
    return std::unexpected(
        fill("Не найден {}: {}. Импортируйте кастомную версию или установите из списка.",
             file.string(), text.error()));
  log_to_console(app, fill("[Vanilla] Установка локальной версии {}", version_id));
  return install_version_from_json(app, version_id, *text, present);
}

std::expected<void, std::string> install_version_from_json(app::EventSink& app,
                                                           std::string_view version_id,
                                                           const std::string& json_text,
                                                           PresentLibraries present) {
  // The id names the jar and the version folder: it must be one path component.
  if (auto valid = app::paths::validate_path_component(version_id); !valid) return valid;
  const std::string id(version_id);
  const infra::http::Client client = infra::http::http_client();
  auto version = json::read<version_types::VersionDetail>(json_text);
  if (!version) return std::unexpected("Ошибка разбора описания версии: " + version.error());
  // Rejected before the hold is taken and any folder is made, so a description without downloads
  // changes nothing on disk.
  if (!version->downloads)
    return std::unexpected("Описание версии не содержит downloads (не ванильная версия)");
  // Held before the first folder of the version is made, until its JSON is written.
  const version_remove::VersionHold held =
      TRY(version_remove::hold_for_install({id}, job_waits::install_wait(app, "[Vanilla]", id)));
  // Completes the parsed libraries in place, so it has to come before the total is computed and
  // before tasks hold references into the list. The JSON saved at the end is the text as received,
  // without these additions.
  library_coordinates::complete_coordinate_libraries(version->libraries);

  auto folders = TRY(ensure_install_folders(
      {"Не удалось создать папку игры: ", "Не удалось создать папку библиотек: ",
       "Не удалось создать папку версий: "}));

  // Computed once, before anything is downloaded; the same figure serves the progress of the jar
  // and libraries and is handed to the asset phase.
  const std::uint64_t total = expected_total(*version, NativeSize::classifier_of_os);
  dl::DownloadProgress progress(id, total, dl::emit_to(app));
  log_to_console(
      app, fill("[Vanilla] Итоговый размер загрузки (jar+lib+natives+assets): {} байт", total));

  // The asset phase's reading (its index, stored or fetched once, and which objects are there)
  // runs beside the jar and the libraries; it writes nothing.
  std::optional<AssetSurveyAhead> survey;
  // Declared after the client and the parsed version, so on an early return it is destroyed before
  // either of them.
  if (const auto& index = version->assetIndex) survey.emplace(client, *index, folders.game_root);

  // The client jar lies directly in the game root as {id}.jar, not in the version's folder.
  // ensure_base_version_json and the integrity check look for it there too.
  const fs::path jar = folders.game_root / (id + ".jar");
  log_to_console(app, fill("[Vanilla] Загрузка клиентского JAR в {}", jar.string()));
  const auto& client_jar = version->downloads->client;
  // seen_absent is left unset, unlike for libraries, because nothing here has looked whether the
  // jar is already there.
  dl::FileDownload jar_download{client_jar.url, jar, client_jar.sha1};
  jar_download.declared_size = client_jar.size;
  // The jar is finished before the first library is queued, so a failure here ends the
  // installation with no library task started.
  TRY(dl::download_file_checked(client, jar_download, progress));

  // This creates the version's folder long before its JSON is written, so the folder alone does
  // not show that a version is installed.
  const fs::path natives_dir = folders.versions / id / "natives";
  if (auto made = create_folders(natives_dir, "Не удалось создать папку natives: "); !made)
    return made;

  log_to_console(app, "[Vanilla] Загрузка библиотек и natives (параллельно)");
  {
    // Declared before the group so that it is destroyed after it, also when planning returns
    // early: queued tasks refer to it.
    const LibraryPhase phase{client, progress, natives_dir, id, present};
    dl::TaskGroup tasks(LIBRARY_PARALLELISM);
    for (const Library& library : version->libraries) {
      if (!library_rules::library_applies(library)) continue;
      if (auto planned = plan_library(phase, tasks, library, folders.libraries); !planned)
        return planned;
    }
    // Waiting here, before the count is flushed and read, means no library task is still adding to
    // it when the assets take it over.
    auto finished = dl::task_outcome(tasks.wait(), "Ошибка задачи загрузки библиотек: ");
    if (!finished) return finished;
  }
  progress.flush();

  if (const auto& index = version->assetIndex) {
    log_to_console(app, fill("[Vanilla] Загрузка ассетов из {}", index->url));
    // The survey was started under the same condition, an assetIndex in the description, so it
    // holds a value here. The count so far goes along with the unchanged total: with 40 of 100
    // bytes counted, the asset phase receives 100 and 40.
    if (auto done = download_assets(client, *index, folders.game_root, app, id, total,
                                    progress.counted(), survey->take());
        !done)
      return done;
  }

  // Both the logging section and its client part are optional; without either, this step is
  // skipped and is no error.
  if (const auto& logging = version->logging; logging && logging->client) {
    TRY(ensure_log_config(client, logging->client->file, folders.game_root / "assets", progress));
  }

  log_to_console(app, "[Vanilla] Сохранение json-описания версии и финализация установки");
  const fs::path version_dir = folders.versions / id;
  // The natives folder was made inside this one, so it should already exist. If it has gone and
  // cannot be made again, the write below reports the failure.
  infra::ignore_failure(create_folders(version_dir, ""));
  // For a local installation this replaces the file the text was read from with the same text.
  if (auto written = replace_whole(version_dir / (id + ".json"), json_text, Flush::none); !written)
    return std::unexpected("Не удалось сохранить описание версии: " + written.error());
  return {};
}

// Gives a base version its JSON without running an installation. A JSON already there wins,
// whatever it contains, and the given text is then not used; the text is also not parsed here.
std::expected<void, std::string> ensure_base_version_json(const InstallFolders& folders,
                                                          std::string_view base_id,
                                                          std::string_view json_text) {
  if (auto valid = app::paths::validate_path_component(base_id); !valid) return valid;
  const fs::path folder = folders.versions / std::string(base_id);
  if (auto made = create_folders(folder, "Не удалось создать папку базовой версии: "); !made)
    return made;
  const fs::path file = folder / (std::string(base_id) + ".json");
  std::error_code ec;
  // A lookup that fails counts as no file, and the code goes on to the jar check and the write.
  if (fs::is_regular_file(file, ec)) return {};
  // The JSON marks the version installed: it is written only beside its client jar.
  const fs::path jar = folders.game_root / (std::string(base_id) + ".jar");
  if (!infra::fs_query::is_file(jar))
    return std::unexpected("Не найден клиентский JAR базовой версии: " + jar.string());
  if (auto written = replace_whole(file, json_text, Flush::none); !written)
    return std::unexpected("Ошибка записи version.json: " + written.error());
  return {};
}

}  // namespace services::game::install
