#pragma once
// The steps of a .mrpack import that read the archive and fill the instance folder.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/event_sink.hpp"
#include "infra/unpack_writer.hpp"
#include "infra/zip_reader.hpp"
#include "services/modrinth/download/mrpack_index.hpp"

namespace services::modrinth::download {

inline constexpr std::string_view INDEX_NAME = "modrinth.index.json";
// The index is text; anything larger is not an index.
inline constexpr std::uint64_t MAX_INDEX_BYTES = 16ull << 20;
// What a modpack's overrides may unpack to, together: the largest real packs bring a few GiB of
// configs, scripts, resource packs and worlds in some tens of thousands of files.
inline constexpr infra::unpack::Limits MODPACK_UNPACK_LIMITS{.max_total_bytes = 8ull << 30,
                                                             .max_entries = 100'000};
// The pack's files for every side, then those for the client only, which win where both give
// the same path.
inline constexpr std::string_view OVERRIDES = "overrides/";
inline constexpr std::string_view CLIENT_OVERRIDES = "client-overrides/";

// Sends one "mrpack-import-progress" event.
void send_progress(app::EventSink& events, std::string phase,
                   std::optional<std::uint32_t> current = std::nullopt,
                   std::optional<std::uint32_t> total = std::nullopt,
                   std::optional<std::string> message = std::nullopt);

// "Не удалось открыть .mrpack: …" / "Ошибка чтения .mrpack: …".
std::expected<infra::ZipReader, std::string> open_mrpack(const std::filesystem::path& path);
// The budget of one import's overrides ("Не удалось открыть .mrpack: …" when the file is gone).
std::expected<infra::unpack::Budget, std::string> mrpack_budget(const std::filesystem::path& path);

// A modpack's override that could not be written, in the words both modpack formats use.
std::string override_failure(const infra::unpack::WriteError& error);

// Where a path taken from the pack lands in the instance folder: none when it would leave the
// folder or replace the launcher's own files (config.json, settings.json and their .bak copies
// at the top, anything under .launcher/; letter case ignored).
std::optional<std::filesystem::path> instance_target(const std::filesystem::path& instance_dir,
                                                     std::string_view relative);

// The first root "modrinth.index.json" of the archive, or none.
std::expected<std::optional<std::string>, std::string> find_index_text(infra::ZipReader& reader);
// The current entry read as the index text.
std::expected<std::string, std::string> read_index_text(infra::ZipReader& reader);
std::expected<MrpackIndex, std::string> parse_index(std::string_view text);

// Writes the current entry into the instance through `writer` when it is a file under `folder`
// (OVERRIDES or CLIENT_OVERRIDES); others are passed.
std::expected<void, std::string> extract_if_override(infra::ZipReader& reader,
                                                     const infra::ZipEntryHeader& entry,
                                                     const std::filesystem::path& instance_dir,
                                                     std::string_view folder,
                                                     infra::unpack::Writer& writer);

// Every file the import would download names both its digests; the first that does not refuses
// the pack before anything is fetched.
std::expected<void, std::string> check_index_files(const MrpackIndex& index);

// The sizes the index declares for the files the import would download, each one and all of
// them together, against the free space of the disk that holds `folder` (or its nearest folder
// that exists): a pack that cannot fit is refused before anything is fetched.
std::expected<void, std::string> check_index_space(const MrpackIndex& index,
                                                   const std::filesystem::path& folder);

// No file the import would download declares a size past a content file's bound: the first that
// does refuses the pack before anything is fetched, naming both sizes.
std::expected<void, std::string> check_index_bounds(const MrpackIndex& index);

// The files the import would download, each against the overrides `writer` placed and all of
// them against each other: two entries of different bytes at one path, or a name that the disk
// takes for another's ("mods/A.jar" and "mods/a.jar" on a disk that ignores letter case), refuse
// the pack by both names before anything is fetched, while the overrides can still be undone.
std::expected<void, std::string> check_index_names(const MrpackIndex& index,
                                                   const std::filesystem::path& folder,
                                                   const infra::unpack::Writer& writer);

// The "files" phase: every downloadable entry fetched, checked and written in index order; a
// file stops at the size its entry gives, or at the bound of a content file where it gives none.
// Files the pack marks as unsupported on the client (server-only mods) are passed over, and so
// is a file already in place with both its digests, so that importing the pack again fetches
// only what is missing or wrong. A file that fails is named in the outcome and the rest still
// come; a cancel, or the instance's folder gone, ends the phase. The instance `instance_id` in
// `instance_dir` may be renamed meanwhile: the files that follow go to where it is then.
std::expected<MrpackFilesOutcome, std::string> download_index_files(
    app::EventSink& events, const MrpackIndex& index, std::string_view instance_id,
    const std::filesystem::path& instance_dir);

}  // namespace services::modrinth::download
