#pragma once
// The identity a sign-in of one kind takes out of the profile it starts from: an account is a
// Microsoft or an Ely.by one, never both.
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

// A Microsoft sign-in, and an Ely.by sign-out, take the Ely.by identity and its tokens out.
inline void clear_ely_fields(models::launcher_account::Profile& p) {
  p.ely_username.reset();
  p.ely_uuid.reset();
  p.ely_access_token.reset();
  p.ely_client_token.reset();
  p.ely_refresh_token.reset();
}

}  // namespace services::auth::ely
