#include "services/auth/ely/ely_account.hpp"

#include <algorithm>
#include <functional>

#include "infra/try.hpp"
#include "services/auth/ely/oauth_token.hpp"
#include "services/auth/ely/profile_changes.hpp"
#include "services/auth/ely/yggdrasil.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/game/accounts/account_list.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::auth::ely {
namespace {

namespace accounts = services::game::accounts;
using models::launcher_account::Profile;

constexpr std::string_view ACCOUNT_CHANGED =
    "Сессия Ely.by изменилась во время проверки. Повторите попытку.";

bool non_empty(const std::optional<std::string>& text) { return text && !text->empty(); }

Profile starting_profile() { return accounts::get_profile().value_or(Profile{}); }

// Changes the account that was checked, whichever account is active by now, while it still
// holds the token that was validated; `account` becomes what was stored. A sign-out or a new
// sign-in meanwhile stands.
std::expected<void, std::string> update_if_unchanged(accounts::ActiveAccount& account,
                                                     const std::string& checked_token,
                                                     const std::function<void(Profile&)>& change) {
  bool unchanged = false;
  auto stored = TRY(accounts::update_account(account.id, [&](Profile& p) {
    unchanged = p.ely_access_token == checked_token && p.ely_uuid == account.profile.ely_uuid;
    if (unchanged) change(p);
    return unchanged;
  }));
  if (!unchanged) return std::unexpected(std::string(ACCOUNT_CHANGED));
  account.profile = std::move(stored);
  return {};
}

// Another stored account holds the same Ely.by session (an account that an older version made
// a Microsoft and an Ely.by one at once, beside the Ely.by account itself): invalidating the
// token would end that account's session too.
bool held_elsewhere(const accounts::ActiveAccount& account) {
  const auto store = accounts::load_accounts_store();
  if (!store) return false;
  return std::ranges::any_of(store->accounts, [&](const auto& entry) {
    return entry.id != account.id &&
           entry.profile.ely_access_token == account.profile.ely_access_token;
  });
}

}  // namespace

std::expected<void, std::string> ely_login_with_password(const std::string& username,
                                                         const std::string& password,
                                                         const std::optional<std::string>& totp) {
  Profile p = starting_profile();
  const std::string sent_password = non_empty(totp) ? password + ":" + *totp : password;
  const std::string client_token = p.ely_client_token ? *p.ely_client_token : gen_random_str(32);
  const auto answer = TRY(yggdrasil_authenticate(username, sent_password, client_token));

  const auto lock = TRY(accounts::lock_store());
  // The sign-in may have taken a while: it applies to the account active now.
  p = starting_profile();
  // A refresh token belongs to the Ely.by account it was issued to.
  if (!p.ely_uuid ||
      accounts::uuid_key(*p.ely_uuid) != accounts::uuid_key(answer.selected_profile.id))
    p.ely_refresh_token.reset();
  p.ely_username = answer.selected_profile.name;
  p.ely_uuid = answer.selected_profile.id;
  p.ely_access_token = answer.access_token;
  p.ely_client_token = answer.client_token;
  clear_microsoft_fields(p);
  return accounts::save_full_profile(p);
}

std::expected<void, ServiceFailure> refresh_ely_session_internal(accounts::ActiveAccount& account) {
  const Profile& profile = account.profile;
  if (!non_empty(profile.ely_access_token)) return {};
  const std::string checked = *profile.ely_access_token;
  if (TRY(yggdrasil_validate(checked)) == TokenState::valid) return {};
  if (non_empty(profile.ely_refresh_token)) {
    const auto renewed =
        TRY(oauth2_token_request("refresh_token", std::nullopt, *profile.ely_refresh_token));
    return update_if_unchanged(account, checked, [&](Profile& p) {
      p.ely_access_token = renewed.access_token;
      if (renewed.refresh_token) p.ely_refresh_token = renewed.refresh_token;
    });
  }
  // The expired token goes whether or not storing that works; the message is the same.
  if (auto cleared =
          update_if_unchanged(account, checked, [](Profile& p) { p.ely_access_token.reset(); });
      !cleared)
    account.profile.ely_access_token.reset();
  return std::unexpected(std::string(SESSION_EXPIRED));
}

std::expected<void, std::string> refresh_ely_session() {
  auto account = accounts::get_active_account().value_or(accounts::ActiveAccount{});
  return refresh_ely_session_internal(account);
}

std::expected<void, std::string> ely_logout() {
  const auto account = TRY(accounts::get_active_account());
  const Profile& p = account.profile;
  if (p.ely_access_token && p.ely_client_token && !held_elsewhere(account)) {
    // The sign-out never fails because of the network.
    if (auto invalidated = yggdrasil_invalidate(*p.ely_access_token, *p.ely_client_token);
        !invalidated) {
    }
  }
  // The account that asked is signed out, even when another one became active meanwhile.
  auto signed_out = accounts::update_account(account.id, [](Profile& q) {
    clear_ely_fields(q);
    return true;
  });
  if (!signed_out) {
    // Removed meanwhile: nothing of it is left to sign out.
    if (signed_out.error() == accounts::ACCOUNT_NOT_FOUND) return {};
    return std::unexpected(signed_out.error());
  }
  return {};
}

}  // namespace services::auth::ely
