#pragma once
// The "${…}" keys of argument templates and the values of one launch that fill them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services::game::arguments {

// Public OAuth client ids handed to the game as "${clientid}". A launch fills in the configured
// ids (the sign-in settings); these are their default values, so a record made by hand reads
// like a launch with default settings.
inline constexpr std::string_view DEFAULT_MICROSOFT_CLIENT_ID =
    "00000000-0000-0000-0000-000000000000";
inline constexpr std::string_view DEFAULT_ELY_CLIENT_ID = "quarnel4";

struct LaunchPlaceholderValues {
  std::string game_dir{};
  std::string natives_dir{};
  std::string classpath{};
  std::string library_dir{};
  std::string classpath_separator = ":";
  std::string assets_dir{};
  // Where old games read their assets by name; the assets folder when the index lays none out.
  std::string game_assets{};
  std::optional<std::string> assets_index_name{};
  std::string version_name{};
  std::string player_name{};
  std::string auth_uuid{};     // dashed
  std::string access_token{};  // "offline" for an account without one
  std::string uuid{};          // `auth_uuid` without dashes
  std::string user_type{};
  std::string session{};
  bool microsoft_session = false;
  std::optional<std::string> join_address{};
  std::string quick_play_path{};
  std::string microsoft_client_id{DEFAULT_MICROSOFT_CLIENT_ID};
  std::string ely_client_id{DEFAULT_ELY_CLIENT_ID};
};

// game_dir/quickPlay/qrnl-log.json as text, every "\" turned into "/".
std::string quick_play_log_path(const std::filesystem::path& game_dir);

// Fills every known key in one left-to-right pass. What a value puts in is never scanned again,
// so a folder or player name that looks like a key (say "${auth_access_token}") stays literal.
std::string replace_launch_placeholders(std::string_view text,
                                        const LaunchPlaceholderValues& values);

// Splits the legacy one-line argument text at runs of Unicode white space, then fills each token;
// a value with spaces stays one argument.
std::vector<std::string> expand_legacy_arguments(std::string_view minecraft_arguments,
                                                 const LaunchPlaceholderValues& values);

// Puts a Microsoft session's identity into the values: name, dashed and undashed UUID, token,
// user type "msa" and the session text.
void apply_ms_session(LaunchPlaceholderValues& values, std::string_view mc_username,
                      std::string_view mc_uuid, std::string_view mc_access_token);

}  // namespace services::game::arguments
