#pragma once
// What one download from outside may bring, by kind. A body past its bound is refused as it
// arrives (at once when its length says so) with a message that names the file and the bound,
// and nothing of it is left behind. A size that the service itself declares for a file (a
// version document's, a pack index's) takes the place of its kind's bound.
#include <cstdint>
#include <string>
#include <string_view>

namespace services::game::runtime::downloads {

// A document held whole in memory: a version JSON, a metadata listing, an API answer.
inline constexpr std::uint64_t MAX_TEXT_BYTES = 64ull << 20;
// An instance's icon.
inline constexpr std::uint64_t MAX_ICON_BYTES = 8ull << 20;
// A mod, a resource pack or a shader pack, and a file of a .mrpack whose index gives no size
// (the content services accept no single file larger).
inline constexpr std::uint64_t MAX_CONTENT_FILE_BYTES = 512ull << 20;
// A modpack archive: a .mrpack or a CurseForge modpack ZIP.
inline constexpr std::uint64_t MAX_MODPACK_ARCHIVE_BYTES = 2ull << 30;
// A Forge or NeoForge installer jar, also what a gzipped one inflates to (a real one is some
// MiB).
inline constexpr std::uint64_t MAX_FORGE_INSTALLER_BYTES = 256ull << 20;

// "{what} больше {bound}", the bound in binary units: "Файл a.jar больше 512 МиБ".
std::string too_large_message(std::string_view what, std::uint64_t bound);

}  // namespace services::game::runtime::downloads
