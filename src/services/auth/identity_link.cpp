/*
 * Posts the active account's Minecraft or Ely.by identity to the platform's link endpoint. The
 * provider, the stored identity with its token, and the platform session are checked in that
 * order, and a failed check returns its message before anything is sent. Once the server has
 * answered, its status and body are the result even for a refusal; the error side is left for
 * requests that brought back no answer to pass on.
 */
#include "services/auth/identity_link.hpp"

#include <nlohmann/json.hpp>

#include "infra/api_base.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/auth/login_client.hpp"
#include "services/game/accounts/active_profile.hpp"
#include "services/game/accounts/platform_tokens.hpp"

namespace services::auth {
namespace {

namespace accounts = services::game::accounts;
using models::launcher_account::Profile;

constexpr std::string_view NO_MINECRAFT = "Войдите через Microsoft, затем привяжите аккаунт снова.";
constexpr std::string_view NO_ELY = "Войдите через Ely.by, затем привяжите аккаунт снова.";
constexpr std::string_view NO_PLATFORM_SESSION = "Войдите в аккаунт Quarnel.";

// A missing value and a blank one both become empty, so the callers need one check for the two.
std::string trimmed(const std::optional<std::string>& text) {
  return text ? std::string(infra::text::trim(*text)) : std::string();
}

// Sends null for an empty text, so the server does not receive "" as a name or token.
nlohmann::ordered_json text_or_null(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

std::expected<IdentityLinkAnswer, std::string> link_platform_identity(std::string_view provider) {
  const bool minecraft = provider == "minecraft";
  if (!minecraft && provider != "ely")
    return std::unexpected("Неизвестный способ входа: " + std::string(provider));
  const Profile p = TRY(accounts::get_profile());
  // The id and the token must be picked by the same flag, or one identity would be sent with the
  // other's token.
  std::string id = trimmed(minecraft ? p.mc_uuid : p.ely_uuid);
  const std::string token = trimmed(minecraft ? p.mc_access_token : p.ely_access_token);
  if (id.empty() || token.empty())
    return std::unexpected(std::string(minecraft ? NO_MINECRAFT : NO_ELY));
  // The id is sent in one form however it was stored: "AB12-CD34" becomes "ab12cd34".
  id = infra::text::unicode_lower(id);
  std::erase(id, '-');
  const auto session = TRY(accounts::read_platform_tokens());
  if (!session.access_token || session.access_token->empty())
    return std::unexpected(std::string(NO_PLATFORM_SESSION));

  // A missing username or Ely.by client token does not stop the link and goes out as null; for
  // Minecraft the client token is null in every case. The ordered type keeps the keys as written
  // here.
  const nlohmann::ordered_json body = {
      {"provider", provider},
      {"provider_uuid", id},
      {"provider_username", text_or_null(trimmed(minecraft ? p.mc_username : p.ely_username))},
      {"provider_access_token", token},
      {"provider_client_token", minecraft ? nullptr : text_or_null(trimmed(p.ely_client_token))}};
  const std::string url = infra::api_base::platform_api_base() + "/identities/link";
  auto sent = http_client().send({.method = infra::http::Method::post,
                                  .url = url,
                                  .headers = {{"Content-Type", "application/json"},
                                              {"Authorization", "Bearer " + *session.access_token}},
                                  .body = body.dump()},
                                 infra::body_bounds::Whole::sign_in);
  // The form the page's retry rules know a failed transport by; an answer past its bound is
  // no such failure, and another try would only be refused again.
  if (!sent && sent.error().kind == infra::http::FailureKind::sink)
    return std::unexpected(std::move(sent.error().message));
  if (!sent)
    return std::unexpected("error sending request for url (" + url + "): " + sent.error().message);
  // The page reads the server's answer itself: the whole body, not a message's excerpt.
  return IdentityLinkAnswer{sent->status, infra::utf8::to_lossy(sent->body)};
}

}  // namespace services::auth
