#pragma once
// What one HTTP body from outside may bring, by kind, and below it what one file read whole from
// disk may bring: the one table of these bounds. A body past its bound is refused as it arrives
// (at once when its length says so) with a message that names what was refused and the bound,
// and nothing of it is kept. A size that a document declares for a file (a version document's,
// a pack index's) holds the body to it, but never lets it past its kind's bound.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "env/files.hpp"
#include "platform/credential_store.hpp"
#include "platform/folders.hpp"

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

// Streamed to disk. Where a document declares a file's size, the body is held to that size,
// and a declaration past the file's bound below is refused (declared_body_bound).
// A mod, a resource pack or a shader pack, and a file of a .mrpack (the content services accept
// no single file larger).
inline constexpr std::uint64_t MAX_CONTENT_FILE_BYTES = 512ull << 20;
// A modpack archive: a .mrpack or a CurseForge modpack ZIP.
inline constexpr std::uint64_t MAX_MODPACK_ARCHIVE_BYTES = 2ull << 30;
// A Forge or NeoForge installer jar, also what a gzipped one inflates to (a real one is some
// MiB).
inline constexpr std::uint64_t MAX_FORGE_INSTALLER_BYTES = 256ull << 20;
// An update package of the launcher.
inline constexpr std::uint64_t MAX_UPDATE_PACKAGE_BYTES = 512ull << 20;
// A game file: a client jar, an asset, a loader's library from its Maven repository, a library
// or log configuration of a version JSON. The largest real one, a client jar, is some tens of
// MiB.
inline constexpr std::uint64_t MAX_GAME_FILE_BYTES = 512ull << 20;
// A Java runtime file: over three times the largest real one, lib/modules at up to ~150 MiB,
// so that the runtimes to come still fit.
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

// The most bytes a body may bring whose document declares `declared` bytes for it (none: no
// size given), within its kind's `bound`: the declared size, never more than the bound. A
// declaration past the bound is refused before anything is fetched: "{what} больше {bound}
// (заявлено {declared} байт)".
std::expected<std::uint64_t, std::string> declared_body_bound(std::string_view what,
                                                              std::optional<std::uint64_t> declared,
                                                              std::uint64_t bound);

// Read from disk.
// What one file may bring when it is read whole, by kind (`infra::file_text` takes the kind).
// A file past its bound is refused, naming the file and the bound, without being read whole,
// and a read stops at the bound even when the file grows after its size was taken.

// A launcher state file: settings, Java settings, the game folder record, the selection, the
// accounts, build presets, an instance's config.json and settings.json, the window state. Real
// ones are a few KiB; an instance's config stays small however long it is played.
inline constexpr std::uint64_t MAX_STATE_FILE_BYTES = 16ull << 20;
// The cache of an instance's content titles and icons: it holds an icon (as a data URI) for
// each of several hundred mods, a few MiB in a large modpack.
inline constexpr std::uint64_t MAX_METADATA_CACHE_BYTES = 64ull << 20;
// A version document (a version JSON, a loader profile) and an asset index: stored as they
// were fetched under the document bound, so each reads back under the same (real ones: a few
// hundred KiB).
inline constexpr std::uint64_t MAX_VERSION_FILE_BYTES = MAX_TEXT_BYTES;
inline constexpr std::uint64_t MAX_ASSET_INDEX_FILE_BYTES = MAX_TEXT_BYTES;
// A settings file of the game that the game or its own launcher writes and this launcher edits:
// options.txt, a shader pack's settings, launcher_profiles.json (which may hold its profiles'
// icons inline). Real ones are a few KiB to a few hundred.
inline constexpr std::uint64_t MAX_GAME_SETTINGS_BYTES = 16ull << 20;
// A Forge installer's log, of which a failure shows the last lines (a real one: up to a few
// MiB).
inline constexpr std::uint64_t MAX_INSTALLER_LOG_BYTES = 16ull << 20;
// Another launcher's key=value config ("instance.cfg", "multimc.cfg", "prismlauncher.cfg") and
// its "mmc-pack.json": a few KiB each in real folders. Read as a whole JSON document, a
// megabyte of nested lists is the most that keeps its document under a few tens of MiB.
inline constexpr std::uint64_t MAX_LAUNCHER_CONFIG_BYTES = 1ull << 20;
// Another launcher's instance manifest ("instance.json", "minecraftinstance.json", GDLauncher's
// "config.json"): the CurseForge app lists every installed file in it, some MiB for a large
// modpack. Only the few members the import uses are kept while it is read.
inline constexpr std::uint64_t MAX_LAUNCHER_INSTANCE_BYTES = 32ull << 20;
// A theme's theme.json: four short texts (a real one is under 1 KiB).
inline constexpr std::uint64_t MAX_THEME_MANIFEST_BYTES = 1ull << 20;
// A theme's style.css, handed to the page whole: real ones are some KiB, with fonts or pictures
// inline up to a MiB or two.
inline constexpr std::uint64_t MAX_STYLE_SHEET_BYTES = 4ull << 20;
// A small picture made elsewhere and shown as a data URI: another launcher's instance icon, a
// cached head, a picture picked for a new instance's preview. As a fetched picture's bound.
inline constexpr std::uint64_t MAX_ICON_FILE_BYTES = MAX_ICON_BYTES;
// A picture the user chose or the game made, shown whole: an instance's or a preset's icon, the
// background, a screenshot (a 4K screenshot is some tens of MiB at most).
inline constexpr std::uint64_t MAX_PICTURE_FILE_BYTES = 64ull << 20;
// A local file the page loads through the asset scheme: a theme's picture or font, the
// background, an instance's icon; the same bound as a picture shown whole.
inline constexpr std::uint64_t MAX_PAGE_ASSET_BYTES = MAX_PICTURE_FILE_BYTES;
// A skin file the user uploads (the skin service takes no larger).
inline constexpr std::uint64_t MAX_SKIN_FILE_BYTES = 1ull << 20;
// The stored authlib-injector jar: it was fetched under the agent jar's bound.
inline constexpr std::uint64_t MAX_AGENT_JAR_FILE_BYTES = MAX_AGENT_JAR_BYTES;
// A settings backup to import: a few KiB of JSON.
inline constexpr std::uint64_t MAX_SETTINGS_BACKUP_BYTES = 1ull << 20;
// The VERSION file of an unpacked update package: one version number.
inline constexpr std::uint64_t MAX_PACKAGE_VERSION_BYTES = 4ull << 10;
// A "launcher.log" that something else put in the working folder, shown whole in the log view.
inline constexpr std::uint64_t MAX_LAUNCHER_LOG_BYTES = 16ull << 20;
// A ".env" file, found walking up from the working folder, so perhaps another project's: some
// lines of settings. The environment overlay below this layer reads it, so the bound is its.
inline constexpr std::uint64_t MAX_ENV_FILE_BYTES = env::MAX_ENV_FILE_BYTES;
// The login item's autostart entry, which a session manager may edit (a real one: some lines).
inline constexpr std::uint64_t MAX_AUTOSTART_ENTRY_BYTES = 64ull << 10;
// Read by the platform layer below this one, so the bounds are its: "user-dirs.dirs" (some
// lines), the credential file backend's "credentials.json" (the tokens of every account) and
// the credential store's record of its backend (a word or two).
inline constexpr std::uint64_t MAX_USER_DIRS_FILE_BYTES = platform::MAX_USER_DIRS_FILE_BYTES;
inline constexpr std::uint64_t MAX_CREDENTIAL_FILE_BYTES =
    platform::credentials::MAX_CREDENTIAL_FILE_BYTES;
inline constexpr std::uint64_t MAX_CREDENTIAL_RECORD_BYTES =
    platform::credentials::MAX_CREDENTIAL_RECORD_BYTES;

// The kinds of file read whole from disk, each with its bound above.
enum class File : std::uint8_t {
  state,
  metadata_cache,
  version_document,
  asset_index,
  game_settings,
  installer_log,
  launcher_config,
  launcher_instance,
  theme_manifest,
  style_sheet,
  icon,
  picture,
  page_asset,
  skin,
  agent_jar,
  settings_backup,
  package_version,
  launcher_log,
  env_file,
  autostart_entry,
  user_dirs,
  credential_file,
  credential_record,
};
std::uint64_t max_bytes(File kind);

}  // namespace infra::body_bounds
