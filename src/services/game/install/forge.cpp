/*
 * Installs a Forge or NeoForge version by preparing what the loader's installer needs and then
 * running that installer. The id is split into its parts first, and those names drive the holds,
 * the base version lookup, the choice of Java and the final JSON name. The order matters: holds
 * come before writes, the base version before the installer, and the unfinished mark surrounds the
 * run and the renaming of its JSON. NeoForge takes the same path once its installer URL is built
 * from the id.
 */
#include "services/game/install/forge.hpp"

#include <system_error>

#include "app/game_data_migrate.hpp"
#include "app/path_component.hpp"
#include "infra/file_text.hpp"
#include "infra/fill.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "java_runtime/install.hpp"
#include "json/record.hpp"
#include "services/game/console.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/forge_installer_source.hpp"
#include "services/game/install/forge_installer_step.hpp"
#include "services/game/install/forge_version_json.hpp"
#include "services/game/install/installer_run.hpp"
#include "services/game/install/vanilla.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/downloads/launcher_profiles.hpp"
#include "services/game/runtime/launch_prep/java_choice.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/game/settings/store.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/forge_ids.hpp"
#include "services/game/version_types/version_detail.hpp"
#include "services/game/versions/install_state.hpp"
#include "services/game/versions/manifest.hpp"
#include "services/game/versions/neoforge_catalogue.hpp"
#include "services/game/versions/neoforge_versions.hpp"

namespace services::game::install {

using infra::fill;

namespace {

namespace fs = std::filesystem;
namespace dl = runtime::downloads;
using console::log_to_console;

std::expected<ForgeVersionNames, std::string> split_id(std::string_view id) {
  // The Forge form is tried first and the NeoForge form only when that fails; both give the same
  // parts, so the rest of the code needs no second path.
  auto parts = version_types::parse_forge_id(id);
  if (!parts) parts = version_types::parse_neoforge_id(id);
  if (!parts) return std::unexpected(fill("Некорректный id версии Forge/NeoForge: {}", id));
  // The id and the game version name folders and files.
  TRY(app::paths::validate_path_component(id));
  TRY(app::paths::validate_path_component(parts->mc_version));
  // The loader is told from the id's text, not from which parser matched:
  // "1.20.4-neoforge-20.4.80" sets the flag, "1.20.1-forge-47.2.0" does not. The flag later
  // decides how the base version is looked up.
  return ForgeVersionNames{std::string(id), parts->mc_version, parts->build,
                           id.find("-neoforge-") != std::string_view::npos};
}

// The vanilla client jar where the installer looks for it, fetched ahead so the installer need
// not; a failure is left to the installer.
std::expected<void, std::string> predownload_client_jar(app::EventSink& app,
                                                        const infra::http::Client& client,
                                                        const fs::path& versions,
                                                        const ForgeVersionNames& names,
                                                        const std::string& base_id) {
  const fs::path jar = versions / names.game / (names.game + ".jar");
  // Whatever stands at this path counts as the jar; its content is not looked at.
  if (infra::fs_query::anything_at(jar)) return {};
  // The JSON is read under the base version's id while the jar goes under the id's game part. The
  // two can differ, because the NeoForge lookup may name another version.
  auto text = infra::file_text::read_text(versions / base_id / (base_id + ".json"),
                                          infra::file_text::File::version_document);
  // An unreadable or malformed manifest ends the installation, unlike a failed download further
  // down, which is only logged.
  if (!text) return std::unexpected("Не удалось прочитать манифест версии: " + text.error());
  auto version = json::read<version_types::VersionDetail>(*text);
  if (!version) return std::unexpected("Ошибка разбора манифеста версии: " + version.error());
  if (!version->downloads) return {};
  const auto& download = version->downloads->client;
  log_to_console(app, "[Forge] Предзагрузка vanilla client.jar: " + jar.string());
  dl::DownloadProgress progress(names.id, download.size, dl::emit_to(app));
  dl::FileDownload jar_download{download.url, jar, download.sha1, dl::DEFAULT_ATTEMPTS};
  jar_download.declared_size = download.size;
  auto done = dl::download_file_checked(client, jar_download, progress);
  if (!done) {
    log_to_console(
        app, "[Forge] Предзагрузка client.jar не удалась (Forge попробует сам): " + done.error());
    std::error_code ignored;
    // Anything a failed download left here has to go, or the presence check above would take it
    // for the jar next time and skip the fetch.
    fs::remove(jar, ignored);
  }
  return {};
}

std::expected<InstallerRun, std::string> run_installer(app::EventSink& app, const std::string& java,
                                                       const fs::path& jar,
                                                       const fs::path& game_root) {
  // A standard exception from the run becomes an ordinary error, so the caller handles it like
  // every other failed step.
  try {
    return run_forge_installer(app, java, jar, game_root);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("Ошибка запуска Forge installer (spawn_blocking): ") +
                           e.what());
  }
}

}  // namespace

std::expected<void, std::string> install_forge(app::EventSink& app, std::string_view version_id,
                                               std::string_view installer_url) {
  auto names = TRY(split_id(version_id));
  // The installer is a program this launcher runs: it only comes from the known repositories.
  if (auto allowed = check_installer_url(installer_url); !allowed) return allowed;
  // Held before anything is written: the loader's own folders and the game version whose client
  // jar is fetched for the installer.
  const auto wait = job_waits::install_wait(app, "[Forge]", names.id);
  const version_remove::VersionHold held =
      TRY(version_remove::hold_for_install({names.id, names.game}, wait));

  auto folders = TRY(ensure_install_folders(
      {"Не удалось создать папку игры: ", "Не удалось создать папку библиотек: ",
       "Не удалось создать папку версий: "}));

  // Forge uses the game part of the id as it stands. For NeoForge the build number takes part in
  // finding the Minecraft version.
  const std::string lookup =
      names.neoforge ? versions::neoforge_minecraft_version_for_install(names.build, names.game)
                     : names.game;
  auto base = TRY(versions::resolve_mojang_version(versions::Fetcher{}, lookup));
  // This id comes from the resolved version and not from version_id, so the check in split_id did
  // not cover it, and it is about to name a folder and a file.
  if (auto valid = app::paths::validate_path_component(base.id); !valid) return valid;
  // The base version stays held after its own installation, while the installer builds on it.
  const version_remove::VersionHold base_held =
      TRY(version_remove::hold_for_install({base.id}, wait));
  // The JSON's presence alone decides whether the base version is installed; its jar is not tested
  // here.
  if (!infra::fs_query::anything_at(folders.versions / base.id / (base.id + ".json"))) {
    if (auto installed = install_version(app, base.id, base.url); !installed) return installed;
  }
  // This has to precede the run: the Forge installer expects a launcher profiles file in the
  // folder it installs into.
  if (auto profiles = dl::ensure_launcher_profiles_json(folders.game_root, base.id); !profiles)
    return profiles;

  const models::settings::Settings settings = settings::load_settings_from_disk();
  const infra::http::Client client = infra::http::http_client_for_binary_download();
  // The game root is taken again, from the settings just loaded: they may have changed while
  // the base version was installed.
  auto root =
      TRY(app::game_data_migrate::game_root_from_directory_setting(settings.game_directory));
  // The result may be a jar kept from an earlier attempt, in which case nothing is downloaded.
  auto jar = TRY(ensure_forge_installer(root, names.id, installer_url, settings, client, app));

  if (auto done = predownload_client_jar(app, client, folders.versions, names, base.id); !done)
    return done;

  // Java is chosen by the game version, not by the loader's build.
  const auto runtime = runtime::launch_prep::forge_java_runtime_for_mc_version(names.game);
  const auto game_root = TRY(services::game::settings::game_root_dir());
  const auto java =
      TRY(java_runtime::ensure_java_runtime(game_root, runtime.component, runtime.major, wait));

  // The installer may write the version's JSON before it fails: until the JSON stands under the
  // version's own name after a run that succeeded, the version is not installed.
  TRY(versions::mark_unfinished(folders.versions, names.id));
  auto run = TRY(run_installer(app, java, jar, root));
  // An installer that ran but reported failure ends here, while one that could not be run has
  // already returned above. Either way the unfinished mark stays.
  if (!run.status.success()) return std::unexpected(installer_failure_message(run, root));
  TRY(normalize_forge_version_json(folders.versions, names));
  // Clearing the mark comes last, so an error while the JSON is being renamed also leaves the
  // version marked unfinished.
  return versions::clear_unfinished(folders.versions, names.id);
}

std::expected<void, std::string> install_neoforge(app::EventSink& app,
                                                  std::string_view version_id) {
  // The id is parsed here only for the build number in the URL; install_forge splits and checks
  // the whole id again.
  auto parts = version_types::parse_neoforge_id(version_id);
  if (!parts) return std::unexpected(fill("Некорректный id NeoForge версии: {}", version_id));
  return install_forge(app, version_id, versions::neoforge_installer_url(parts->build));
}

}  // namespace services::game::install
