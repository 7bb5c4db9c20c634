/*
 * Turns a full account into the page's view, copying identity fields and reducing tokens to
 * booleans.
 */
#include "models/launcher_account.hpp"

#include "infra/text.hpp"

namespace models::launcher_account {
namespace {

// Tests the optional first, as dereferencing an empty one is undefined; none, "" and "  " give
// false, "abc" gives true.
bool present(const std::optional<std::string>& token) {
  return token && !infra::text::trim(*token).empty();
}

}  // namespace

ProfileView ProfileView::of(const Profile& p) {
  // Designated initializers must follow the declaration order in ProfileView, and an omitted flag
  // would silently stay false.
  return {.nickname = p.nickname,
          .ely_username = p.ely_username,
          .ely_uuid = p.ely_uuid,
          .has_ely_access_token = present(p.ely_access_token),
          .has_ely_client_token = present(p.ely_client_token),
          .has_ely_refresh_token = present(p.ely_refresh_token),
          .has_ms_access_token = present(p.ms_access_token),
          .has_ms_refresh_token = present(p.ms_refresh_token),
          .has_ms_id_token = present(p.ms_id_token),
          .mc_uuid = p.mc_uuid,
          .mc_username = p.mc_username,
          .has_mc_access_token = present(p.mc_access_token)};
}

}  // namespace models::launcher_account
