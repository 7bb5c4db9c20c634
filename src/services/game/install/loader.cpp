/*
 * Installs Fabric and Quilt profiles through one shared sequence, with a small table holding what
 * differs between the two. The public functions settle the loader version and hand over to
 * Installation::run. It fetches the profile, takes a hold on the versions involved, downloads the
 * base game and the loader's libraries, and then writes the JSON files. The steps share one HTTP
 * client and one byte count, which is set up after the total is known and before the first
 * download. An error ends the sequence at that step, and files already fetched stay on disk.
 */
#include "services/game/install/loader.hpp"

#include <algorithm>

#include "app/path_component.hpp"
#include "app/relative_path.hpp"
#include "infra/api_base.hpp"
#include "infra/endpoints.hpp"
#include "infra/fill.hpp"
#include "infra/fs_atomic.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "json/record.hpp"
#include "services/game/console.hpp"
#include "services/game/install/assets.hpp"
#include "services/game/install/download_total.hpp"
#include "services/game/install/folders.hpp"
#include "services/game/install/vanilla.hpp"
#include "services/game/job_waits.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/launch_prep/version_natives.hpp"
#include "services/game/version_remove/installed_profiles.hpp"
#include "services/game/version_remove/version_holds.hpp"
#include "services/game/version_types/loader_meta.hpp"
#include "services/game/version_types/version_detail.hpp"
#include "services/game/versions/fetcher.hpp"
#include "services/game/versions/manifest.hpp"

namespace services::game::install {

using infra::fill;
using infra::fs_atomic::Flush;
using infra::fs_atomic::replace_whole;
using runtime::launch_prep::extract_version_natives;

namespace {

namespace fs = std::filesystem;
namespace dl = runtime::downloads;
namespace endpoints = infra::endpoints;
using console::log_to_console;
using version_types::FabricProfile;
using version_types::FabricProfileLibrary;
using version_types::LibraryArtifact;
using version_types::VersionDetail;

// Where Fabric and Quilt differ.
struct Loader {
  std::string_view name;  // "Fabric" / "Quilt", as in the messages
  const endpoints::Endpoint& meta;
  std::string_view profile_path;  // "/v2" or "/v3"
  // The repository for profile libraries that name none of their own.
  const endpoints::Endpoint& maven;
  // Passed to the total's calculation to choose how the size of native jars is counted.
  NativeSize native_size;
  // Whether run adds the intermediary library when the profile does not list it.
  bool adds_intermediary;
  // Whether run removes other profiles of the same game version at its end.
  bool replaces_old_profiles;
};

const Loader FABRIC{"Fabric",
                    endpoints::FABRIC_META,
                    "/v2",
                    endpoints::FABRIC_MAVEN,
                    NativeSize::resolved_native,
                    true,
                    true};
const Loader QUILT{"Quilt",
                   endpoints::QUILT_META,
                   "/v3",
                   endpoints::QUILT_MAVEN,
                   NativeSize::classifier_of_os,
                   false,
                   false};

// One installation: its client, its console prefix and its running byte count.
class Installation {
 public:
  // Both references are kept, so the sink and the loader must outlive the object; the loaders used
  // here are constants of this namespace.
  Installation(app::EventSink& app, const Loader& loader) : app_(app), loader_(loader) {}

  void log(std::string_view text) { log_to_console(app_, fill("[{}] {}", loader_.name, text)); }

  std::expected<std::string, std::string> run(std::string_view game,
                                              std::string_view loader_version);

 private:
  std::expected<FabricProfile, std::string> fetch_profile(std::string_view game,
                                                          std::string_view loader_version);
  std::expected<void, std::string> download(const std::string& url, const fs::path& file,
                                            std::optional<std::string> sha1,
                                            std::uint64_t listed_size);
  std::expected<void, std::string> base_libraries(const VersionDetail& base,
                                                  const fs::path& libraries,
                                                  const fs::path& natives,
                                                  const std::string& base_id);
  std::expected<void, std::string> profile_libraries(const FabricProfile& profile,
                                                     const fs::path& libraries);

  app::EventSink& app_;
  const Loader& loader_;
  versions::Fetcher fetch_;  // every request of the installation goes through its client
  // Empty until run knows the total and the profile id. The download method dereferences it
  // unchecked, so no call may come earlier.
  std::optional<dl::DownloadProgress> progress_;
  // Sum of the listed sizes of the files finished so far, not of the bytes received.
  std::uint64_t downloaded_ = 0;
};

std::expected<FabricProfile, std::string> Installation::fetch_profile(
    std::string_view game, std::string_view loader_version) {
  // For Quilt, game 1.21.1 and loader 0.26.0 this ends in
  // /v3/versions/loader/1.21.1/0.26.0/profile/json.
  const std::string url = fill(
      "{}{}/versions/loader/{}/{}/profile/json", endpoints::url(loader_.meta), loader_.profile_path,
      infra::api_base::percent_encode(game), infra::api_base::percent_encode(loader_version));
  log(fill("Загрузка профиля с {}", url));
  auto response = fetch_.client.get(url, infra::body_bounds::Whole::document);
  if (!response)
    return std::unexpected(fill("Ошибка загрузки профиля {}: {}", loader_.name, response.error()));
  log(fill("Ответ профиля: HTTP {}", infra::http::status_text(response->status)));
  auto profile = json::read<FabricProfile>(response->body);
  if (!profile)
    return std::unexpected(fill("Ошибка разбора профиля {}: {}", loader_.name, profile.error()));
  // Both ids become folder and file names.
  TRY(app::paths::validate_path_component(profile->id));
  // The base id comes from the downloaded profile, not from the caller, so it is checked like the
  // profile's own id before run builds paths from it.
  TRY(app::paths::validate_path_component(profile->inheritsFrom));
  return profile;
}

// Fetches one file into place and settles the count. The listed size is added only after success,
// so a failed file leaves downloaded_ unchanged.
std::expected<void, std::string> Installation::download(const std::string& url,
                                                        const fs::path& file,
                                                        std::optional<std::string> sha1,
                                                        std::uint64_t listed_size) {
  if (auto made = create_folders(file.parent_path(), ""); !made) return made;
  TRY(dl::download_file_checked(fetch_.client, {url, file, std::move(sha1)}, *progress_));
  // The counter comes back to the sum of listed sizes after every file.
  downloaded_ = saturating_add(downloaded_, listed_size);
  // Only a shortfall is made up. With 100 bytes listed so far and 40 counted, 60 are added; with
  // 130 counted nothing is added or taken back.
  if (progress_->counted() < downloaded_) progress_->add(downloaded_ - progress_->counted());
  return {};
}

// Fetches the base version's jars in listed order and unpacks the native ones into the profile's
// natives folder, which run creates beforehand.
std::expected<void, std::string> Installation::base_libraries(const VersionDetail& base,
                                                              const fs::path& libraries,
                                                              const fs::path& natives,
                                                              const std::string& base_id) {
  auto fetch_jar = [&](const LibraryArtifact& artifact) -> std::expected<fs::path, std::string> {
    // The path comes from the version document, so it is joined under the libraries folder and an
    // error there ends the installation.
    auto file = app::paths::join_inside(libraries, artifact.path);
    if (!file) return file;
    std::optional<std::string> sha1 = artifact.sha1;
    // A listed hash is preferred. Without one the repository is asked, and if that gives nothing
    // either the download goes ahead with no hash.
    if (!sha1) sha1 = dl::try_fetch_remote_sha1(fetch_.client, artifact.url);
    TRY(download(artifact.url, *file, std::move(sha1), artifact.size));
    return file;
  };
  for (const auto& library : base.libraries) {
    // Libraries whose rules do not fit are neither downloaded nor unpacked.
    if (!library_rules::library_applies(library)) continue;
    // This branch and the next are independent: a library with both a plain artifact and a
    // resolved native one gets both jars.
    if (const auto& artifact = library.downloads.artifact) {
      auto file = TRY(fetch_jar(*artifact));
      std::error_code ec;
      // Some natives come as ordinary artifacts and are told apart by their path alone, so the jar
      // is unpacked only if it looks native and is a regular file.
      if (library_rules::is_probably_native_jar_path(artifact->path) &&
          fs::is_regular_file(file, ec))
        extract_version_natives(file, natives, base_id, library.name, artifact->path);
    }
    // A null result means that no native artifact was resolved for the library, which is no error.
    if (const LibraryArtifact* native = library_rules::resolve_native_artifact(library)) {
      auto file = TRY(fetch_jar(*native));
      extract_version_natives(file, natives, base_id, library.name, native->path);
    }
  }
  return {};
}

// Fetches the loader's own libraries, which are named by Maven coordinates. One relative path,
// made from the coordinate, gives both the place under libraries and the end of the URL.
std::expected<void, std::string> Installation::profile_libraries(const FabricProfile& profile,
                                                                 const fs::path& libraries) {
  for (const FabricProfileLibrary& library : profile.libraries) {
    const std::string relative = library_rules::fabric_library_path(library.name);
    auto file = TRY(app::paths::join_inside(libraries, relative));
    // Trailing slashes are stripped before one is put back, so a base with none, one or several
    // gives the same URL.
    std::string base = library.url ? *library.url : endpoints::url(loader_.maven) + "/";
    while (base.ends_with('/')) base.pop_back();
    const std::string url = base + "/" + relative;
    // The hash is the one found at the repository, if there is one. A listed size of 0, as the
    // added intermediary has, leaves the running sum where it was.
    if (auto done =
            download(url, file, dl::try_fetch_remote_sha1(fetch_.client, url), library.size);
        !done)
      return done;
  }
  return {};
}

// Carries out one installation from profile to written JSON and gives the profile id. Each step
// relies on results of the earlier ones, so the order is part of how it works.
std::expected<std::string, std::string> Installation::run(std::string_view game,
                                                          std::string_view loader_version) {
  auto profile = TRY(fetch_profile(game, loader_version));
  // A reference into profile, so inheritsFrom must stay unchanged for the rest of the function;
  // adding libraries below does not touch it.
  const std::string& base_id = profile.inheritsFrom;
  // The base version and the profile are written under one hold, before anything of them is
  // written: a removal of either meanwhile is refused, and one that runs is waited for.
  const version_remove::VersionHold held = TRY(version_remove::hold_for_install(
      {base_id, profile.id},
      job_waits::install_wait(app_, fill("[{}]", loader_.name), profile.id)));
  // Done before the total is computed and the libraries are fetched, so the added entry takes part
  // in both.
  if (loader_.adds_intermediary) {
    const std::string coordinate = "net.fabricmc:intermediary:" + base_id;
    // The whole coordinate is compared. For base 1.21.1 only "net.fabricmc:intermediary:1.21.1"
    // counts as listed; an intermediary of another version does not stop the addition.
    const bool listed =
        std::ranges::any_of(profile.libraries, [&](const auto& l) { return l.name == coordinate; });
    if (!listed)
      profile.libraries.push_back({coordinate, endpoints::url(endpoints::FABRIC_MAVEN) + "/", 0});
  }

  auto base_url = TRY(versions::get_mojang_version_url(fetch_, base_id));
  log(fill("Манифест Mojang для базовой версии {}: {}", base_id, base_url));
  // The raw text is kept beside the parsed form, because it is what gets stored as the base
  // version's JSON.
  auto base_text = TRY(fetch_.text(base_url));
  auto base = json::read<VersionDetail>(base_text);
  if (!base) return std::unexpected("Ошибка разбора версии Mojang: " + base.error());

  auto folders =
      TRY(ensure_install_folders({"Папка игры: ", "Папка библиотек: ", "Папка версий: "}));
  // Must come before the client jar is read from downloads below, since the field is optional.
  if (!base->downloads) return std::unexpected("Версия Mojang без downloads");

  // Computed from the profile as extended above, and used both for the progress object and for the
  // asset download.
  const std::uint64_t total =
      expected_total_with_profile(*base, profile.libraries, loader_.native_size);
  if (base->assetIndex) log(fill("Загрузка ассетов из {}", base->assetIndex->url));
  log(fill("Итоговый размер загрузки (jar+lib+natives+assets): {} байт", total));

  progress_.emplace(profile.id, total, dl::emit_to(app_));
  // The client jar lies in the game root under the base id, not in the profile's folder.
  const fs::path jar = folders.game_root / (base_id + ".jar");
  log(fill("Загрузка клиентского JAR в {}", jar.string()));
  const auto& client_jar = base->downloads->client;
  TRY(download(client_jar.url, jar, client_jar.sha1, client_jar.size));

  const fs::path profile_dir = folders.versions / profile.id;
  // Natives belong to the profile, although they come from the base version's libraries.
  const fs::path natives = profile_dir / "natives";
  TRY(create_folders(natives, "Не удалось создать папку natives: "));
  log("Загрузка библиотек и natives Mojang");
  TRY(base_libraries(*base, folders.libraries, natives, base_id));
  TRY(profile_libraries(profile, folders.libraries));
  // Progress is flushed here because the assets are handed to a separate function, which gets the
  // total and the sum reached so far.
  progress_->flush();

  if (const auto& index = base->assetIndex) {
    // Skipped when the version names no asset index.
    TRY(download_assets(fetch_.client, *index, folders.game_root, app_, profile.id, total,
                        downloaded_));
  }
  TRY(ensure_base_version_json(folders, base_id, base_text));

  TRY(create_folders(profile_dir, ""));
  // By now the downloads above have succeeded, so an installation that failed in them writes no
  // profile.json.
  if (auto written = replace_whole(profile_dir / "profile.json",
                                   version_types::write_fabric_profile(profile), Flush::none);
      !written)
    return std::unexpected("Ошибка записи профиля: " + written.error());

  if (loader_.replaces_old_profiles) {
    // The new profile's id is passed along with the game version, as the one just written. A
    // failure here fails the call although the new profile is already on disk.
    TRY(version_remove::remove_fabric_profiles_for_game_version(game, profile.id));
    log(fill("Удалены старые профили Fabric для {}", game));
  }
  return profile.id;
}

}  // namespace

// The loader version is taken as given; unlike for Quilt, no newest one is looked up.
std::expected<std::string, std::string> install_fabric(app::EventSink& app,
                                                       std::string_view game_version,
                                                       std::string_view loader_version) {
  Installation installation(app, FABRIC);
  installation.log(
      fill("Начало установки Fabric для Minecraft {}, loader {}", game_version, loader_version));
  return installation.run(game_version, loader_version);
}

// Settles the loader version first and then follows the same path as Fabric. A failed lookup ends
// the call before a profile is requested.
std::expected<std::string, std::string> install_quilt(
    app::EventSink& app, std::string_view game_version,
    std::optional<std::string_view> loader_version) {
  Installation installation(app, QUILT);
  installation.log(fill("Начало установки Quilt для Minecraft {}", game_version));
  std::string loader;
  if (loader_version && !infra::utf8::is_blank(*loader_version)) {
    loader = *loader_version;
  } else {
    auto latest = select_latest_quilt_loader(game_version);
    // Both functions give the same result type, so the error goes back with its message unchanged.
    if (!latest) return latest;
    loader = std::move(*latest);
  }
  installation.log(fill("Выбран loader {}", loader));
  return installation.run(game_version, loader);
}

std::expected<std::string, std::string> select_latest_quilt_loader(std::string_view game_version) {
  // Needs no installation and uses a client of its own, so the version can be looked up
  // separately.
  const versions::Fetcher fetch;
  auto text = fetch.text(endpoints::url(endpoints::QUILT_META) + "/v3/versions/loader/" +
                         infra::api_base::percent_encode(game_version));
  if (!text) return std::unexpected("Ошибка запроса списка Quilt: " + text.error());
  auto entries = json::read<std::vector<version_types::QuiltLoaderEntry>>(*text);
  // The head of the answer goes into the message, so that a reply that is not the expected list
  // can be recognised.
  if (!entries)
    return std::unexpected("Ошибка разбора списка Quilt: " + entries.error() +
                           ". Первые символы ответа: " + versions::text_head(*text));
  // Has to precede front(), which is undefined on an empty vector.
  if (entries->empty())
    return std::unexpected(
        fill("Для версии Minecraft {} нет доступных версий Quilt Loader", game_version));
  const auto* best = &entries->front();
  // The strict comparison keeps the earlier entry: builds 5, 9, 9 give the second one. The listing
  // does not have to be sorted.
  for (const auto& entry : *entries)
    if (entry.loader.build > best->loader.build) best = &entry;
  return best->loader.version;
}

}  // namespace services::game::install
