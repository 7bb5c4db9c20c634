/*
 * Finishes a browser sign-in. One mutex-guarded slot holds the state of the pending sign-in; once
 * the callback's state has matched it, the code is traded for tokens, the account is read and the
 * profile is saved. complete_oauth_sign_in checks no state itself, so a direct caller has to take
 * it beforehand. The event goes out only after the save succeeded.
 */
#include "services/auth/ely/oauth_callback.hpp"

#include <mutex>
#include <utility>

#include "infra/try.hpp"
#include "services/auth/ely/oauth_token.hpp"
#include "services/auth/ely/profile_changes.hpp"
#include "services/auth/login_helpers.hpp"
#include "services/game/accounts/active_profile.hpp"

namespace services::auth::ely {
namespace {

std::mutex state_mutex;
std::optional<std::string> OAUTH_STATE;

}  // namespace

void store_oauth_state(std::string state) {
  std::lock_guard lock(state_mutex);
  OAUTH_STATE = std::move(state);
}

std::optional<std::string> take_oauth_state() {
  std::lock_guard lock(state_mutex);
  return std::exchange(OAUTH_STATE, std::nullopt);
}

bool oauth_state_matches(std::string_view state) {
  std::lock_guard lock(state_mutex);
  return OAUTH_STATE && *OAUTH_STATE == state;
}

// Comparing and clearing happen under one lock, so of two callbacks with the same state only one
// gets true; a wrong state leaves the pending one usable.
bool take_oauth_state_matching(std::string_view state) {
  std::lock_guard lock(state_mutex);
  if (!OAUTH_STATE || *OAUTH_STATE != state) return false;
  OAUTH_STATE.reset();
  return true;
}

std::expected<void, std::string> handle_oauth_callback_internal(app::EventSink& events,
                                                                const std::string& code,
                                                                const std::string& state) {
  const auto stored = take_oauth_state();
  if (!stored) return std::unexpected("OAuth2 state не найден");
  if (*stored != state) return std::unexpected("Некорректный state");
  return complete_oauth_sign_in(events, code);
}

std::expected<void, std::string> complete_oauth_sign_in(app::EventSink& events,
                                                        const std::string& code) {
  const auto tokens = TRY(exchange_code_for_token(code));
  const auto info = TRY(fetch_account_info(tokens.access_token));

  namespace accounts = services::game::accounts;
  // Taken after both requests, so the store is not held while waiting on the network, and kept
  // from reading the profile to saving it.
  const auto lock = TRY(accounts::lock_store());
  auto p = accounts::get_profile().value_or(models::launcher_account::Profile{});
  std::string uuid = info.uuid;
  // Stored without hyphens: "12ab-34cd" becomes "12ab34cd".
  std::erase(uuid, '-');
  p.ely_username = info.username;
  p.ely_uuid = uuid;
  p.ely_access_token = tokens.access_token;
  p.ely_refresh_token = tokens.refresh_token;
  // An existing client token is kept across sign-ins.
  if (!p.ely_client_token) p.ely_client_token = gen_random_str(32);
  clear_microsoft_fields(p);
  TRY(accounts::save_full_profile(p));
  events.emit("ely-login-complete",
              json::write_compact(models::launcher_account::ProfileView::of(p)));
  return {};
}

}  // namespace services::auth::ely
