#pragma once
// Which exported content files Modrinth hosts: those go into the pack index by hash and download
// address instead of travelling in the archive.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/event_sink.hpp"
#include "services/export/collect.hpp"
#include "services/modrinth/types.hpp"
#include "services/modrinth/version_files.hpp"

namespace services::build_export {

struct ResolvedMrpackFile {
  std::string path;  // in the pack, as in the instance (".disabled" kept)
  std::string sha1;
  std::string sha512;
  std::vector<std::string> downloads;
  std::uint64_t file_size = 0;
};

struct ModrinthResolution {
  std::vector<ResolvedMrpackFile> files;  // by pack path
  std::set<std::string> covered;          // relative paths the index stands for
};

using VersionMap = modrinth::version_files::VersionsByHash;
// One lookup of at most 96 SHA-1 digests.
using VersionFilesLookup =
    std::function<std::expected<VersionMap, std::string>(const std::vector<std::string>& hashes)>;

inline constexpr std::size_t VERSION_FILES_BATCH = modrinth::version_files::HASHES_PER_REQUEST;

// A .jar or .zip (possibly ".disabled") under mods/, resourcepacks/ or shaderpacks/, in any
// letter case, whose name does not start with ".".
bool is_resolvable_pack_file(std::string_view relative);
// "\" as "/"; a trailing ".disabled" stays, so that the file is installed switched off.
std::string pack_path_for_rel(std::string_view relative);

// "SHA1 read {path}: {error}" / "SHA512 read {path}: {error}" on failure.
std::expected<std::string, std::string> sha1_hex_file_sync(const std::filesystem::path& path);
std::expected<std::string, std::string> sha512_hex_file_sync(const std::filesystem::path& path);

// The version's file with this SHA-1, else its primary (or first) file when that carries the
// digest or names it in its address.
std::optional<modrinth::types::ModrinthVersionFile> file_for_sha1(
    const modrinth::types::ModrinthVersion& version, std::string_view sha1);

// Never fails: a file that cannot be hashed or looked up stays in the archive. With `events`
// the two status texts go out on "export-progress".
ModrinthResolution resolve_modrinth_entries(const std::vector<CollectedFile>& files,
                                            app::EventSink* events,
                                            const VersionFilesLookup& lookup);
// The same against the Modrinth API.
ModrinthResolution resolve_modrinth_entries(const std::vector<CollectedFile>& files,
                                            app::EventSink* events);

}  // namespace services::build_export
