#pragma once
// Fetching a Forge or NeoForge installer jar. Repositories and their mirrors answer a missing
// version with error pages, sometimes with status 200, so a response only counts as an installer
// when it announces a jar-sized body that is not HTML, and no larger than an installer may be.
// The body streams into the temporary file; a gzipped one is inflated from there.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/http.hpp"

namespace services::game::runtime::downloads {

inline constexpr std::string_view FORGE_NOT_FOUND = "Версия Forge не найдена";
// A real installer is several megabytes; anything announced smaller is an error page.
inline constexpr std::uint64_t MIN_INSTALLER_BYTES = 1'000'000;

// One attempt: saves the body at `url` to `destination` through destination.part, sends its
// content type to the console and one "download-progress" event labelled `version_id`. Gives the
// number of bytes written.
std::expected<std::uint64_t, std::string> download_forge_installer_once(
    const infra::http::Client& client, std::string_view url,
    const std::filesystem::path& destination, std::string_view version_id, app::EventSink& app);

// Whether the file begins with "PK", as every ZIP archive and so every jar does.
std::expected<bool, std::string> file_starts_with_pk(const std::filesystem::path& path);

}  // namespace services::game::runtime::downloads
