#pragma once
// Before a launch: every library jar of the version must be present and intact under the
// libraries folder; what is missing, empty or fails its SHA-1 is downloaded (one at a time,
// "download-progress" tied to the launched version).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/http.hpp"
#include "services/game/runtime/downloads/progress.hpp"
#include "services/game/version_types/version_detail.hpp"

namespace services::game::runtime::launch_prep {

inline constexpr unsigned LAUNCH_DOWNLOAD_ATTEMPTS = 6;

// Whether a present file can stay: readable and not empty, and matching the SHA-1 when one is
// expected (any letter case). A file that fails is deleted.
bool keep_present_file(const std::filesystem::path& file,
                       const std::optional<std::string>& expected_sha1);

// The artifact's SHA-1; for a jar named only by coordinates, the one its repository publishes
// beside it, when there is one.
std::optional<std::string> expected_sha1(const infra::http::Client& client,
                                         const version_types::Library& library,
                                         const version_types::LibraryArtifact& artifact,
                                         std::string_view url);

// The artifact's own URL when it is not blank, else the public Maven mirror + "/" + path.
std::string artifact_url(std::string_view url, std::string_view path);

// Downloads one file (6 attempts, progress counted on `progress`); a declared size of 0 sets
// no bound on the body.
std::expected<void, std::string> download_for_launch(const infra::http::Client& client,
                                                     std::string url,
                                                     const std::filesystem::path& file,
                                                     std::optional<std::string> sha1,
                                                     std::uint64_t declared_size,
                                                     downloads::DownloadProgress& progress);

std::expected<void, std::string> ensure_library_artifacts_present_for_launch(
    app::EventSink& app, const version_types::VersionDetail& detail,
    const std::filesystem::path& libraries_dir, std::string_view version_id);

}  // namespace services::game::runtime::launch_prep
