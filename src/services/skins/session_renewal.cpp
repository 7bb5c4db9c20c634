#include "services/skins/session_renewal.hpp"

#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/auth/microsoft/token_chain.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::skins {

std::expected<std::optional<MinecraftLogin>, std::string> renew_minecraft_session() {
  namespace accounts = services::game::accounts;
  // An unreadable account counts as one without a Microsoft login.
  auto profile = accounts::get_profile().value_or(models::launcher_account::Profile{});
  if (!profile.ms_access_token || infra::text::trim(*profile.ms_access_token).empty())
    return std::nullopt;
  const auto identity =
      TRY(services::auth::microsoft::exchange_to_minecraft_token(*profile.ms_access_token));
  profile.mc_username = identity.name;
  profile.mc_uuid = identity.id;
  profile.mc_access_token = identity.access_token;
  TRY(accounts::save_full_profile(profile));
  return MinecraftLogin{identity.name, identity.id, identity.access_token};
}

}  // namespace services::skins
