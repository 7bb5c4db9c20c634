#pragma once
// Installing a vanilla game version from its version JSON: client jar, libraries and natives
// (at most 12 downloads at a time), then the assets, and the version JSON last, so that file
// exists only for a complete installation.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "services/game/install/folders.hpp"

namespace services::game::install {

inline constexpr std::size_t LIBRARY_PARALLELISM = 12;

// A plain installation keeps every present library by its presence alone. A repair (after the
// file check reported damage) also hashes present library and native jars whose SHA-1 is
// published and fetches again the ones that differ, so the repair really mends them.
enum class PresentLibraries { kept, verified };

// Fetches the version JSON at `url` and installs from it.
std::expected<void, std::string> install_version(app::EventSink& app, std::string_view version_id,
                                                 std::string_view url,
                                                 PresentLibraries present = PresentLibraries::kept);

// Completes a version whose JSON already lies at versions/{id}/{id}.json.
std::expected<void, std::string> install_local_version(
    app::EventSink& app, std::string_view version_id,
    PresentLibraries present = PresentLibraries::kept);

// Everything after the fetch; the text is stored unchanged at the end.
std::expected<void, std::string> install_version_from_json(
    app::EventSink& app, std::string_view version_id, const std::string& json_text,
    PresentLibraries present = PresentLibraries::kept);

// Writes versions/{base}/{base}.json only when it is not there yet, and then only when the base's
// client jar {base}.jar lies in the game root.
std::expected<void, std::string> ensure_base_version_json(const InstallFolders& folders,
                                                          std::string_view base_id,
                                                          std::string_view json_text);

}  // namespace services::game::install
