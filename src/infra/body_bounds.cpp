/*
 * Looks up the size limit for a kind of HTTP body or disk file and checks a declared size against
 * such a limit. The two `max_bytes` overloads are told apart by their enum, so a body's kind
 * cannot be used where a file's is meant. The limits themselves are constants in the header; a new
 * kind needs an enumerator, a constant and a case here.
 */
#include "infra/body_bounds.hpp"

#include "infra/text.hpp"

namespace infra::body_bounds {

std::uint64_t max_bytes(Whole kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // kind added without a bound.
  switch (kind) {
    case Whole::document:
      return MAX_TEXT_BYTES;
    case Whole::picture:
      return MAX_ICON_BYTES;
    case Whole::sign_in:
      return MAX_SIGN_IN_BYTES;
    case Whole::account_profile:
      return MAX_ACCOUNT_PROFILE_BYTES;
    case Whole::player_profile:
      return MAX_PLAYER_PROFILE_BYTES;
    case Whole::page_answer:
      return MAX_PAGE_ANSWER_BYTES;
    case Whole::release_manifest:
      return MAX_RELEASE_MANIFEST_BYTES;
    case Whole::agent_jar:
      return MAX_AGENT_JAR_BYTES;
  }
  // Reached only by a value that is not a named kind. It gets 1 MiB, the smallest bound of this
  // table, rather than no limit.
  return MAX_SIGN_IN_BYTES;
}

std::string too_large_message(std::string_view what, std::uint64_t bound) {
  return std::string(what) + " больше " + infra::text::size_text(bound);
}

// With a bound of 512 MiB (536870912 bytes), a declared 1000 gives 1000, no declaration gives the
// bound, and 536870913 is refused. A size equal to the bound is accepted, and a declared 0 allows
// no bytes at all.
std::expected<std::uint64_t, std::string> declared_body_bound(std::string_view what,
                                                              std::optional<std::uint64_t> declared,
                                                              std::uint64_t bound) {
  if (!declared) return bound;
  if (*declared > bound)
    return std::unexpected(too_large_message(what, bound) + " (заявлено " +
                           std::to_string(*declared) + " байт)");
  return *declared;
}

// Read from disk.

std::uint64_t max_bytes(File kind) {
  switch (kind) {
    case File::state:
      return MAX_STATE_FILE_BYTES;
    case File::metadata_cache:
      return MAX_METADATA_CACHE_BYTES;
    // Uses the same 64 MiB as `Whole::document`. Lowering only this one could leave a document
    // that was fetched and stored but can no longer be read back.
    case File::version_document:
      return MAX_VERSION_FILE_BYTES;
    case File::asset_index:
      return MAX_ASSET_INDEX_FILE_BYTES;
    case File::game_settings:
      return MAX_GAME_SETTINGS_BYTES;
    case File::installer_log:
      return MAX_INSTALLER_LOG_BYTES;
    case File::launcher_config:
      return MAX_LAUNCHER_CONFIG_BYTES;
    case File::launcher_instance:
      return MAX_LAUNCHER_INSTANCE_BYTES;
    case File::theme_manifest:
      return MAX_THEME_MANIFEST_BYTES;
    case File::style_sheet:
      return MAX_STYLE_SHEET_BYTES;
    case File::icon:
      return MAX_ICON_FILE_BYTES;
    case File::picture:
      return MAX_PICTURE_FILE_BYTES;
    case File::page_asset:
      return MAX_PAGE_ASSET_BYTES;
    case File::skin:
      return MAX_SKIN_FILE_BYTES;
    case File::agent_jar:
      return MAX_AGENT_JAR_FILE_BYTES;
    case File::settings_backup:
      return MAX_SETTINGS_BACKUP_BYTES;
    case File::package_version:
      return MAX_PACKAGE_VERSION_BYTES;
    case File::launcher_log:
      return MAX_LAUNCHER_LOG_BYTES;
    // `load_env_file` reads with the env constant that this one is defined from, so the two cannot
    // drift apart.
    case File::env_file:
      return MAX_ENV_FILE_BYTES;
    case File::autostart_entry:
      return MAX_AUTOSTART_ENTRY_BYTES;
    case File::user_dirs:
      return MAX_USER_DIRS_FILE_BYTES;
    case File::credential_file:
      return MAX_CREDENTIAL_FILE_BYTES;
    case File::credential_record:
      return MAX_CREDENTIAL_RECORD_BYTES;
  }
  // As in the overload above, a value outside the named kinds gets a tight limit, here 4 KiB.
  return MAX_PACKAGE_VERSION_BYTES;
}

}  // namespace infra::body_bounds
