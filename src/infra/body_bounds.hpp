#pragma once
// What one HTTP body from outside may bring, by kind: the one table of these bounds. A body past
// its bound is refused as it arrives (at once when its length says so) with a message that names
// what was refused and the bound, and nothing of it is kept. A size that the service itself
// declares for a file (a version document's, a pack index's) takes the place of its kind's bound.
#include <cstdint>
#include <string>
#include <string_view>

namespace infra::body_bounds {

// Held whole in memory.
// A document: a version JSON, a metadata listing, a runtime index, an API answer.
inline constexpr std::uint64_t MAX_TEXT_BYTES = 64ull << 20;
// A picture: an instance's icon, a skin, a cape, a rendered head.
inline constexpr std::uint64_t MAX_ICON_BYTES = 8ull << 20;
// A sign-in or token step's answer (a real one is a few KiB).
inline constexpr std::uint64_t MAX_SIGN_IN_BYTES = 1ull << 20;
// The signed-in account's Minecraft profile with its skins and capes, also what a skin or cape
// change answers (a real one is a few KiB).
inline constexpr std::uint64_t MAX_ACCOUNT_PROFILE_BYTES = 1ull << 20;
// A player's public profile from the session server, or a name lookup's answer (a real one is
// under 2 KiB).
inline constexpr std::uint64_t MAX_PLAYER_PROFILE_BYTES = 1ull << 20;
// What the page asks the native client for: the launcher's own API server's answers, which
// reach the page once more in Base64.
inline constexpr std::uint64_t MAX_PAGE_ANSWER_BYTES = 16ull << 20;
// The updater's release manifest (a real one is a few KiB).
inline constexpr std::uint64_t MAX_RELEASE_MANIFEST_BYTES = 1ull << 20;
// The authlib-injector jar, checked in memory before it is written.
inline constexpr std::uint64_t MAX_AGENT_JAR_BYTES = 16ull << 20;
// A failed answer's body: this much is kept for its message and the rest is not read.
inline constexpr std::uint64_t MAX_STATUS_BODY_BYTES = 1ull << 20;

// Streamed to disk.
// A mod, a resource pack or a shader pack, and a file of a .mrpack whose index gives no size
// (the content services accept no single file larger).
inline constexpr std::uint64_t MAX_CONTENT_FILE_BYTES = 512ull << 20;
// A modpack archive: a .mrpack or a CurseForge modpack ZIP.
inline constexpr std::uint64_t MAX_MODPACK_ARCHIVE_BYTES = 2ull << 30;
// A Forge or NeoForge installer jar, also what a gzipped one inflates to (a real one is some
// MiB).
inline constexpr std::uint64_t MAX_FORGE_INSTALLER_BYTES = 256ull << 20;
// An update package of the launcher.
inline constexpr std::uint64_t MAX_UPDATE_PACKAGE_BYTES = 512ull << 20;
// A game file whose document names it without a size: a loader's library from its Maven
// repository, a library or log configuration of a version JSON that leaves the size out. The
// largest real one, a client jar, is some tens of MiB.
inline constexpr std::uint64_t MAX_GAME_FILE_BYTES = 512ull << 20;
// A Java runtime file whose manifest gives no size (every real manifest gives each file's size,
// which bounds it instead): over three times the largest real one, lib/modules at up to
// ~150 MiB, so that the runtimes to come still fit.
inline constexpr std::uint64_t MAX_RUNTIME_FILE_BYTES = 512ull << 20;

// The kinds of answer that the HTTP client holds whole, each with its bound above.
enum class Whole : std::uint8_t {
  document,
  picture,
  sign_in,
  account_profile,
  player_profile,
  page_answer,
  release_manifest,
  agent_jar,
};
std::uint64_t max_bytes(Whole kind);

// "{what} больше {bound}", the bound in binary units: "Файл a.jar больше 512 МиБ".
std::string too_large_message(std::string_view what, std::uint64_t bound);

}  // namespace infra::body_bounds
