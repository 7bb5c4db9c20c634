#include "services/game/runtime/launch_prep/natives_prep.hpp"

#include <iostream>

#include "app/relative_path.hpp"
#include "infra/fs_query.hpp"
#include "infra/try.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/runtime/downloads/app_events.hpp"
#include "services/game/runtime/launch_prep/game_files.hpp"
#include "services/game/runtime/launch_prep/library_check.hpp"
#include "services/game/runtime/launch_prep/version_natives.hpp"
#include "services/game/runtime/launch_prep/version_source.hpp"

namespace services::game::runtime::launch_prep {
namespace {

namespace fs = std::filesystem;
using version_types::Library;

// "Не удалось распаковать natives {jar}: {why}".
std::string unpack_failure(const fs::path& jar, const std::string& why) {
  return "Не удалось распаковать natives " + jar.string() + ": " + why;
}

// Unpacks the library's jar at `path` under the libraries folder when it is present.
std::expected<void, std::string> unpack_if_present(const Library& library, const std::string& path,
                                                   const fs::path& libraries_dir,
                                                   const fs::path& natives_dir,
                                                   std::string_view version_id) {
  auto jar = app::paths::join_inside(libraries_dir, path);
  if (!jar || !infra::fs_query::exists(*jar)) return {};
  if (auto unpacked = unpack_version_natives(*jar, natives_dir, version_id, library.name, path);
      !unpacked)
    return std::unexpected(unpack_failure(*jar, unpacked.error()));
  return {};
}

// The library's native artifact jar when it is present (the first pass and both passes' (a)).
std::expected<void, std::string> unpack_present_artifact(const Library& library,
                                                         const fs::path& libraries_dir,
                                                         const fs::path& natives_dir,
                                                         std::string_view version_id) {
  const auto& artifact = library.downloads.artifact;
  if (!artifact || !library_rules::is_probably_native_jar_path(artifact->path)) return {};
  return unpack_if_present(library, artifact->path, libraries_dir, natives_dir, version_id);
}

// Whether every present native jar unpacked whole. One that stopped part-way left only some of
// its libraries in the folder, which then holds files and is still not ready.
bool first_pass(const version_types::VersionDetail& detail, const fs::path& libraries_dir,
                const fs::path& natives_dir, std::string_view version_id) {
  bool whole = true;
  for (const Library& library : detail.libraries) {
    if (!library_rules::library_applies(library)) continue;
    if (!unpack_present_artifact(library, libraries_dir, natives_dir, version_id)) whole = false;
    if (const auto* native = library_rules::resolve_native_artifact(library))
      if (!unpack_if_present(library, native->path, libraries_dir, natives_dir, version_id))
        whole = false;
  }
  return whole;
}

// Fetches what is missing and what fails its SHA-1, and unpacks every jar again: a jar that
// still does not unpack whole stops the launch, which must not start on half of its natives.
std::expected<void, std::string> second_pass(app::EventSink& app,
                                             const version_types::VersionDetail& detail,
                                             const fs::path& libraries_dir,
                                             const fs::path& natives_dir,
                                             std::string_view version_id) {
  const infra::http::Client client = infra::http::http_client();
  downloads::DownloadProgress progress(std::string(version_id), 0, downloads::emit_to(app));
  const auto refused = [](std::string message) {
    std::cerr << "[Launch] " << message << '\n';
    return std::unexpected(std::move(message));
  };
  for (const Library& library : detail.libraries) {
    if (!library_rules::library_applies(library)) continue;
    if (auto unpacked = unpack_present_artifact(library, libraries_dir, natives_dir, version_id);
        !unpacked)
      return refused(std::move(unpacked.error()));
    const auto* native = library_rules::resolve_native_artifact(library);
    if (!native) continue;
    auto jar = TRY(app::paths::join_inside(libraries_dir, native->path));
    if (!keep_present_file(jar, native->sha1)) {
      const std::string url = artifact_url(native->url, native->path);
      auto done = download_for_launch(
          client, url, jar, expected_sha1(client, library, *native, url), native->size, progress);
      if (!done) return done;
    }
    if (auto unpacked =
            unpack_version_natives(jar, natives_dir, version_id, library.name, native->path);
        !unpacked)
      return refused(unpack_failure(jar, unpacked.error()));
  }
  return {};
}

}  // namespace

std::expected<fs::path, std::string> prepare_natives_for_launch(
    app::EventSink& app, const version_types::VersionDetail& detail, const fs::path& libraries_dir,
    const fs::path& versions_dir, std::string_view version_id) {
  const fs::path natives_dir = versions_dir / std::string(version_id) / "natives";
  std::error_code ec;
  fs::create_directories(natives_dir, ec);
  if (ec) return std::unexpected("Не удалось создать папку natives при запуске: " + ec.message());

  const bool whole = first_pass(detail, libraries_dir, natives_dir, version_id);
  if (whole && natives_dir_has_files(natives_dir)) return natives_dir;

  TRY(second_pass(app, detail, libraries_dir, natives_dir, version_id));
  if (natives_dir_has_files(natives_dir)) return natives_dir;
  return resolve_natives_dir_for_launch(versions_dir, version_id, usable_parent_id(detail));
}

}  // namespace services::game::runtime::launch_prep
