#pragma once
// The account step of a launch: the active account becomes the identity the game starts with
// (offline name and name-derived UUID, an Ely.by profile, a renewed or cached Minecraft
// session), and launches that cannot work are refused (an offline join, a Microsoft account
// without a session, an Ely.by account without authlib-injector) after a dump of why. A session
// that could not be checked because its service was out of reach is no lost sign-in: the game
// starts with the stored one, and a note says it was not checked; only a service's refusal of
// the token asks to sign in again. A Minecraft session still well within its lifetime is used
// with no request at all.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "services/game/accounts/active_profile.hpp"
#include "services/game/arguments/placeholders.hpp"

namespace services::game::runtime::session {

inline constexpr std::string_view ZERO_UUID = "00000000-0000-0000-0000-000000000000";
inline constexpr std::string_view DEFAULT_PLAYER_NAME = "Player";

struct AccountRequest {
  std::filesystem::path game_dir;  // where the blocked-launch dump goes first
  std::string version_id;
  std::optional<std::string> raw_server_address;
  // Where the notes for the player go besides standard error (the launch shows them in its
  // console).
  std::function<void(std::string_view)> note{};
};

struct LaunchAccount {
  // Only the identity fields are filled: player name, both UUID forms, access token, user
  // type, session text and the Microsoft-session flag.
  arguments::LaunchPlaceholderValues identity;
  bool offline = false;
  std::string auth_mode;  // "microsoft", "offline" or "ely"
  bool has_access_token = false;
  std::optional<std::filesystem::path> authlib_injector_jar;  // an Ely.by launch only
};

// 32 characters grouped 8-4-4-4-12 with "-" (extra characters dropped); a text with a "-" or
// shorter than 32 characters stays as it is.
std::string dashed_uuid(std::string_view uuid);

// The step over a given account (its id and profile), after its Ely.by session check; a
// Microsoft account's session is renewed for that account, whichever is active by then, and an
// Ely.by launch fetches authlib-injector when the launcher data folder holds no usable copy.
std::expected<LaunchAccount, std::string> launch_account_for(const accounts::ActiveAccount& checked,
                                                             const AccountRequest& request);

// The step over the active account (a profile that cannot be read counts as the empty one):
// the Ely.by session is validated and renewed, then the identity is built.
std::expected<LaunchAccount, std::string> prepare_launch_account(const AccountRequest& request);

// The Ely.by API root handed to authlib-injector.
std::string ely_authlib_api_root();

}  // namespace services::game::runtime::session
