#pragma once
// Renewing the Minecraft session of a Microsoft account before a launch: fresh Microsoft
// tokens when a refresh token is stored, Xbox Live, XSTS, the Minecraft login and profile, and
// the new Minecraft identity stored in the account that was active when the renewal began.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "services/auth/service_failure.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::game::runtime::session {

struct MinecraftSession {
  std::string name;
  std::string id;
  std::string access_token;
};

struct XblIdentity {
  std::string token;
  std::string user_hash;
};

using auth::ServiceFailure;

// Step 1 of the chain, with this module's messages.
std::expected<XblIdentity, ServiceFailure> xbl_authenticate(const std::string& ms_access_token);

// The session of the account `checked` names, read again by its id (as it is given when it has
// none), whichever account is active meanwhile; none when that account stores no Microsoft
// token or is gone (nothing is sent); or the message of the step that failed, out of reach when
// that step's service was (the stored session may still be good then).
std::expected<std::optional<MinecraftSession>, ServiceFailure> ensure_ms_minecraft_session(
    const accounts::ActiveAccount& checked);

// The same for the account active now.
std::expected<std::optional<MinecraftSession>, ServiceFailure> ensure_ms_minecraft_session();

// Whether the Minecraft services still accept a cached access token (a network failure is
// logged and counts as not accepted).
bool validate_mc_access_token(std::string_view token);

}  // namespace services::game::runtime::session
