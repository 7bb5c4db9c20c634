#pragma once
// Changes of the active profile that several Ely.by flows share.
#include "models/launcher_account.hpp"

namespace services::auth::ely {

// An Ely.by sign-in replaces a Microsoft identity: its tokens and the Minecraft profile go.
inline void clear_microsoft_fields(models::launcher_account::Profile& p) {
  p.ms_access_token.reset();
  p.ms_refresh_token.reset();
  p.ms_id_token.reset();
  p.mc_uuid.reset();
  p.mc_username.reset();
  p.mc_access_token.reset();
}

}  // namespace services::auth::ely
