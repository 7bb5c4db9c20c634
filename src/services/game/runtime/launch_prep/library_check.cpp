/*
 * Makes sure the library jars a launch needs are on disk.
 * ensure_library_artifacts_present_for_launch goes through the applying libraries, keeps each file
 * that passes keep_present_file and downloads the rest one after another with a shared client and
 * progress object. The first path or download error ends the run and is returned. Files fetched
 * before it stay in place, so a later run checks them instead of fetching them again.
 */
#include "services/game/runtime/launch_prep/library_check.hpp"

#include <iostream>

#include "app/relative_path.hpp"
#include "infra/endpoints.hpp"
#include "infra/sha1.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/game/library_rules.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/game/runtime/downloads/app_events.hpp"

namespace services::game::runtime::launch_prep {
namespace {

namespace fs = std::filesystem;

void remove_quietly(const fs::path& file) {
  // The error is dropped on purpose: the caller treats the file as missing whether or not the
  // removal worked.
  std::error_code ec;
  fs::remove(file, ec);
}

}  // namespace

bool keep_present_file(const fs::path& file, const std::optional<std::string>& expected_sha1) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  // Nothing to remove here: the file is absent or its status cannot be read.
  if (ec || !fs::exists(status)) return false;
  const auto size = fs::file_size(file, ec);
  // An empty file, or one whose size cannot be read, is rejected even when no hash is known.
  if (ec || size == 0) {
    remove_quietly(file);
    return false;
  }
  // Without a hash, any file with content is accepted.
  if (!expected_sha1) return true;
  auto actual = downloads::sha1_hex_of_file(file);
  // A file that cannot be hashed is treated like one with the wrong hash: both fall through to the
  // removal.
  if (actual && infra::sha1::hex_equal(*actual, *expected_sha1)) return true;
  remove_quietly(file);
  return false;
}

std::optional<std::string> expected_sha1(const infra::http::Client& client,
                                         const version_types::Library& library,
                                         const version_types::LibraryArtifact& artifact,
                                         std::string_view url) {
  // A hash from the description always wins. The remote one is asked for only when the download
  // was derived from the library's coordinates; other libraries without a hash are fetched without
  // one.
  if (artifact.sha1 || !library.downloads_from_coordinates) return artifact.sha1;
  return downloads::try_fetch_remote_sha1(client, url);
}

std::string artifact_url(std::string_view url, std::string_view path) {
  // Trimming serves only the test for blank; a URL with content is returned as it stands. A blank
  // one becomes the mirror's address, a slash and the artifact's path.
  if (!infra::text::trim(url).empty()) return std::string(url);
  return infra::endpoints::url(infra::endpoints::MAVEN_MIRROR) + "/" + std::string(path);
}

std::expected<void, std::string> download_for_launch(const infra::http::Client& client,
                                                     std::string url, const fs::path& file,
                                                     std::optional<std::string> sha1,
                                                     std::uint64_t declared_size,
                                                     downloads::DownloadProgress& progress) {
  // The declared size bounds the body, as at install: a broken server cannot fill the disk.
  downloads::FileDownload download{std::move(url), file, std::move(sha1), LAUNCH_DOWNLOAD_ATTEMPTS};
  download.declared_size = declared_size;
  auto done = downloads::download_file_checked(client, download, progress);
  // Flushed before the result is examined, because TRY returns early on an error and the last
  // progress would then go unreported.
  progress.flush();
  TRY(std::move(done));
  return {};
}

std::expected<void, std::string> ensure_library_artifacts_present_for_launch(
    app::EventSink& app, const version_types::VersionDetail& detail, const fs::path& libraries_dir,
    std::string_view version_id) {
  const infra::http::Client client = infra::http::http_client_for_binary_download();
  downloads::DownloadProgress progress(std::string(version_id), 0, downloads::emit_to(app));
  for (const auto& library : detail.libraries) {
    if (!library_rules::library_applies(library) || !library.downloads.artifact) continue;
    const auto& artifact = *library.downloads.artifact;
    auto file = TRY(app::paths::join_inside(libraries_dir, artifact.path));
    // Only the hash from the description is used for this check, so a file that is already present
    // costs no request.
    if (keep_present_file(file, artifact.sha1)) continue;
    std::cerr << "[Launch] Missing/corrupt library artifact, downloading: " << file.string()
              << '\n';
    const std::string url = artifact_url(artifact.url, artifact.path);
    auto done = download_for_launch(
        client, url, file, expected_sha1(client, library, artifact, url), artifact.size, progress);
    if (!done) return done;
  }
  return {};
}

}  // namespace services::game::runtime::launch_prep
