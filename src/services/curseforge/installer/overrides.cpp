/*
 * Walks a pack archive once and writes the files below its overrides folder into the instance.
 * Entry names are normalised, matched against the folder's prefix, turned into a target path and
 * copied through an unpack writer that carries the size budget. One overload owns the writer and
 * commits it after a full walk; the other leaves the commit to its caller, so overrides can be
 * undone along with later steps.
 */
#include "services/curseforge/installer/overrides.hpp"

#include <limits>

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/unpack_writer.hpp"
#include "infra/zip_reader.hpp"
#include "services/curseforge/installer/pack_archive.hpp"
#include "services/game/runtime/cancel.hpp"
#include "services/game/runtime/downloads.hpp"
#include "services/modrinth/download/mrpack_archive.hpp"

namespace services::curseforge::installer {
namespace {

namespace fs = std::filesystem;

// Reduces the folder name to exactly one closing slash: "/overrides//" becomes "overrides/". That
// slash keeps "overrides-old/a.txt" from matching. A name that is empty or all slashes gives "/",
// which matches only entries that begin with a slash.
std::string overrides_prefix(std::string_view overrides) {
  while (overrides.starts_with('/')) overrides.remove_prefix(1);
  while (overrides.ends_with('/')) overrides.remove_suffix(1);
  return std::string(overrides) + "/";
}

}  // namespace

std::expected<infra::unpack::Budget, std::string> overrides_budget(const fs::path& archive) {
  auto budget = infra::unpack::Budget::for_file(archive, modrinth::download::MODPACK_UNPACK_LIMITS);
  if (!budget) return std::unexpected("Не удалось открыть архив CurseForge: " + budget.error());
  return budget;
}

std::expected<std::uint32_t, std::string> extract_overrides(const fs::path& archive,
                                                            std::string_view overrides,
                                                            const fs::path& instance_dir) {
  // Undone unless every override is written: a refused or broken pack leaves no part of itself.
  infra::unpack::Writer writer(TRY(overrides_budget(archive)), instance_dir);
  // TRY returns on failure before the commit below, and that is what leaves the writer to undo its
  // files.
  const std::uint32_t written = TRY(extract_overrides(archive, overrides, instance_dir, writer));
  writer.commit();
  return written;
}

std::expected<std::uint32_t, std::string> extract_overrides(const fs::path& archive,
                                                            std::string_view overrides,
                                                            const fs::path& instance_dir,
                                                            infra::unpack::Writer& writer) {
  auto reader = TRY(open_pack_archive(archive));
  const std::string prefix = overrides_prefix(overrides);
  std::uint32_t written = 0;
  for (;;) {
    // Three results: an error, an empty value at the end of the archive, or the next entry.
    auto entry = reader.next();
    if (!entry) return std::unexpected("Ошибка чтения entry ZIP: " + entry.error());
    if (!*entry) return written;
    if (game::runtime::download_cancelled()) return game::runtime::downloads::cancelled();
    // Backslashes are changed before the prefix test, so "overrides\config\a.txt" matches
    // "overrides/" and leaves "config/a.txt" as the relative path.
    const std::string name = infra::text::replace_all(std::move((*entry)->name), "\\", "/");
    // Folder entries (with or without their "/"), links and devices are never reproduced.
    if (!name.starts_with(prefix) || name.ends_with('/') || !(*entry)->is_file) continue;
    const std::string_view relative = std::string_view(name).substr(prefix.size());
    if (relative.empty()) continue;
    // An entry that has no permitted place in the instance is passed over without failing the
    // pack, and is not counted.
    const auto target = modrinth::download::instance_target(instance_dir, relative);
    if (!target) continue;
    // Reads the data of the entry `reader` now stands on, so it must come before the next call of
    // next().
    if (auto copied = writer.write_file(*target, reader); !copied)
      return std::unexpected(modrinth::download::override_failure(copied.error()));
    // Stops at the largest value instead of wrapping to 0. It counts writes, not distinct paths.
    if (written < std::numeric_limits<std::uint32_t>::max()) ++written;
  }
}

}  // namespace services::curseforge::installer
