#include "services/skins/session_renewal.hpp"

#include "infra/try.hpp"
#include "services/game/runtime/session/ms_session.hpp"

namespace services::skins {

std::expected<std::optional<MinecraftLogin>, std::string> renew_minecraft_session() {
  // The launch's renewal: fresh Microsoft tokens first when a refresh token is stored, then the
  // chain; it stores the new identity in the active account itself.
  const auto session = TRY(services::game::runtime::session::ensure_ms_minecraft_session());
  if (!session) return std::nullopt;
  return MinecraftLogin{session->name, session->id, session->access_token};
}

}  // namespace services::skins
