#pragma once
// Importing Modrinth modpacks (.mrpack: a ZIP with "modrinth.index.json", "overrides/" and
// "client-overrides/") into an existing or a new instance, with "mrpack-import-progress" events
// and the download cancel checked between steps.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "models/profile.hpp"
#include "services/modrinth/download/mrpack_index.hpp"

namespace services::modrinth::download {

using Summary = models::profile::InstanceProfileSummary;

// A new instance from a pack, and the pack's files that did not arrive in it.
struct MrpackImported {
  Summary summary;
  MrpackFilesOutcome files;
};

// "Загрузка отменена пользователем" when downloads were cancelled.
std::expected<void, std::string> check_download_cancelled();

// Extracts the overrides, then the client overrides, into the instance, then downloads the
// index's files that are not already in place; a file that fails is named in the outcome. Nothing
// is undone on failure; the instance's own config is never touched.
std::expected<MrpackFilesOutcome, std::string> import_mrpack(app::EventSink& events,
                                                             std::string_view profile_id,
                                                             std::string_view mrpack_path);

// A new instance named, versioned and filled from the pack. It stays with the files that
// arrived when some did not; a cancel, or any other failure after the instance exists, deletes
// it again.
std::expected<MrpackImported, std::string> import_mrpack_as_new_profile(
    app::EventSink& events, std::string_view mrpack_path,
    const std::optional<std::string>& icon_url);

// Fetches the pack into the temporary cache (refused past the bound of a modpack archive),
// imports it as a new instance and removes the temporary file, whether the import succeeds or
// not.
std::expected<MrpackImported, std::string> download_modrinth_modpack_and_import(
    app::EventSink& events, const std::string& url, std::string_view filename,
    const std::optional<std::string>& icon_url);

// Saves the image at `url` as the instance's icon.png and points its config at it; an icon past
// its bound is refused and leaves nothing. A blank URL, an answer outside 2xx or an empty one is
// no failure and writes nothing.
std::expected<void, std::string> save_profile_icon_from_url(std::string_view profile_id,
                                                            std::string_view url);

}  // namespace services::modrinth::download
