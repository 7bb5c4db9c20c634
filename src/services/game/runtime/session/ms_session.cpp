#include "services/game/runtime/session/ms_session.hpp"

#include <iostream>

#include "infra/endpoints.hpp"
#include "infra/http.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "services/auth/login_client.hpp"
#include "services/auth/microsoft/refresh_grant.hpp"
#include "services/auth/microsoft/token_chain.hpp"

namespace services::game::runtime::session {
namespace {

namespace ms = services::auth::microsoft;
namespace endpoints = infra::endpoints;
using models::launcher_account::Profile;

bool session_stored(const std::optional<std::string>& value) { return value && !value->empty(); }

// Every answer of the chain is a sign-in step's.
constexpr auto SIGN_IN = infra::body_bounds::Whole::sign_in;

// One step's answer read as T, with the step named in each of its three messages.
template <class T>
std::expected<T, ServiceFailure> step_answer(
    const std::expected<infra::http::Response, std::string>& sent, std::string_view step) {
  if (!sent)
    return std::unexpected(
        auth::unanswered("Ошибка запроса " + std::string(step) + ": " + sent.error()));
  auto answer = services::auth::read_answer<T>(
      *sent, step, {"{} вернул ошибку {}: {}", "Ошибка разбора ответа {}: {}"});
  if (!answer) return std::unexpected(auth::failed_answer(sent->status, std::move(answer.error())));
  return answer;
}

// Steps 2 to 4 of the chain.
std::expected<MinecraftSession, ServiceFailure> minecraft_identity(const XblIdentity& xbl) {
  const auto client = services::auth::http_client();
  const auto xsts = TRY(
      step_answer<ms::XblResp>(client.post_json(endpoints::url(endpoints::XSTS) + "/xsts/authorize",
                                                ms::xsts_request_body(xbl.token), SIGN_IN),
                               "XSTS authorize"));
  const auto login = TRY(step_answer<ms::McLoginResp>(
      client.post_json(endpoints::url(endpoints::MC_SERVICES) + "/authentication/login_with_xbox",
                       ms::mc_login_request_body(xbl.user_hash, xsts.token), SIGN_IN),
      "Minecraft login_with_xbox"));
  const auto profile = TRY(step_answer<ms::McProfile>(
      client.get(endpoints::url(endpoints::MC_SERVICES) + "/minecraft/profile", SIGN_IN,
                 {{"Authorization", "Bearer " + login.access_token}}),
      "Minecraft profile"));
  return MinecraftSession{profile.name, profile.id, login.access_token};
}

// Stores the identity in the account whose Microsoft token gave it, whichever account is
// active by now, while it still holds that token.
void store_identity(const std::string& account_id, const MinecraftSession& session,
                    const std::string& ms_access_token) {
  auto stored = accounts::update_account(account_id, [&](Profile& p) {
    if (p.ms_access_token != ms_access_token) return false;
    p.mc_username = session.name;
    p.mc_uuid = session.id;
    p.mc_access_token = session.access_token;
    return true;
  });
  if (!stored) {
    // The caller plays with the session all the same; the next launch renews it again.
  }
}

// The renewal over one account's id and profile.
std::expected<std::optional<MinecraftSession>, ServiceFailure> session_for(
    const accounts::ActiveAccount& account) {
  const Profile& p = account.profile;
  const bool can_refresh = session_stored(p.ms_refresh_token);
  std::string token;
  if (can_refresh) {
    auto refreshed = ms::refresh_ms_oauth_tokens(account.id);
    if (refreshed)
      token = std::move(*refreshed);
    else if (session_stored(p.ms_access_token))
      token = *p.ms_access_token;  // the refresh failure is not worth reporting then
    else
      return std::unexpected(refreshed.error());
  } else if (session_stored(p.ms_access_token)) {
    token = *p.ms_access_token;
  } else {
    return std::nullopt;
  }

  auto xbl = xbl_authenticate(token);
  if (!xbl && can_refresh && xbl.error().message.find("401") != std::string::npos) {
    // Once: a rejected Microsoft token may only have expired since the last refresh. A refresh
    // that cannot reach its service leaves that unknown: the failure is then the refresh's.
    const ServiceFailure first = xbl.error();
    auto again = ms::refresh_ms_oauth_tokens(account.id);
    if (!again)
      return std::unexpected(again.error().out_of_reach || ms::sign_in_ended(again.error().message)
                                 ? again.error()
                                 : first);
    token = std::move(*again);
    xbl = xbl_authenticate(token);
    if (!xbl) return std::unexpected(first);
  }
  const XblIdentity identity = TRY(std::move(xbl));
  const MinecraftSession session = TRY(minecraft_identity(identity));
  store_identity(account.id, session, token);
  return session;
}

}  // namespace

std::expected<XblIdentity, ServiceFailure> xbl_authenticate(const std::string& ms_access_token) {
  const auto answer = TRY(step_answer<ms::XblResp>(
      services::auth::http_client().post_json(endpoints::url(endpoints::XBL) + "/user/authenticate",
                                           ms::xbl_request_body(ms_access_token), SIGN_IN),
      "Xbox Live user/authenticate"));
  if (answer.display_claims.xui.empty())
    return std::unexpected(ServiceFailure("Xbox Live ответ не содержит DisplayClaims.xui[0].uhs"));
  return XblIdentity{answer.token, answer.display_claims.xui.front().uhs};
}

std::expected<std::optional<MinecraftSession>, ServiceFailure> ensure_ms_minecraft_session(
    const accounts::ActiveAccount& checked) {
  if (checked.id.empty()) return session_for(checked);
  auto stored = accounts::read_account(checked.id);
  if (!stored) return std::nullopt;  // gone since the check, or the store unreadable
  return session_for({checked.id, std::move(*stored)});
}

std::expected<std::optional<MinecraftSession>, ServiceFailure> ensure_ms_minecraft_session() {
  return session_for(accounts::get_active_account().value_or(accounts::ActiveAccount{}));
}

bool validate_mc_access_token(std::string_view token) {
  const std::string trimmed(infra::text::trim(token));
  if (trimmed.empty() || trimmed == "0" || trimmed == "offline") return false;
  auto answer =
      services::auth::http_client().get(endpoints::url(endpoints::MC_SERVICES) + "/minecraft/profile",
                                     SIGN_IN, {{"Authorization", "Bearer " + std::string(token)}});
  if (!answer) {
    std::cerr << "[MSAuth] validate_mc_access_token network error: " << answer.error() << "\n";
    return false;
  }
  return answer->success();
}

}  // namespace services::game::runtime::session
