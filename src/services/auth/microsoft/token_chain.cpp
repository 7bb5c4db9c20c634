/*
 * Trades a Microsoft access token for the Minecraft player's name, id and access token. The
 * requests depend on each other: Xbox Live gives a token and a user hash, XSTS trades that token
 * for another, the Minecraft login takes the hash with the XSTS token, and its access token opens
 * the profile. The first step to fail ends the chain with its message.
 */
#include "services/auth/microsoft/token_chain.hpp"

#include <nlohmann/json.hpp>

#include "infra/endpoints.hpp"
#include "infra/try.hpp"
#include "services/auth/login_helpers.hpp"

namespace services::auth::microsoft {
namespace {

namespace endpoints = infra::endpoints;
// Every answer of the chain is a sign-in step's.
constexpr auto SIGN_IN = infra::body_bounds::Whole::sign_in;

// The host part of a configured base URL: what the services expect as relying party and site.
std::string host_of(const std::string& url) {
  std::string_view rest(url);
  if (const auto scheme = rest.find("://"); scheme != std::string_view::npos)
    rest.remove_prefix(scheme + 3);
  return std::string(rest.substr(0, rest.find('/')));
}

}  // namespace

std::string xbl_request_body(std::string_view ms_access_token) {
  const std::string host = host_of(std::string(endpoints::XBL.default_url));
  // ordered_json writes the keys in the order given here, where the plain json type would sort
  // them.
  nlohmann::ordered_json body = {{"RelyingParty", "http://auth.xboxlive.com"},
                                 {"TokenType", "JWT"},
                                 {"Properties",
                                  {{"AuthMethod", "RPS"},
                                   {"SiteName", host},
                                   {"RpsTicket", "d=" + std::string(ms_access_token)}}}};
  return body.dump();
}

std::string xsts_request_body(std::string_view xbl_token) {
  // The inner braces make UserTokens an array of one token; without them it would be a plain
  // string.
  nlohmann::ordered_json body = {
      {"RelyingParty", "rp://" + host_of(std::string(endpoints::MC_SERVICES.default_url)) + "/"},
      {"TokenType", "JWT"},
      {"Properties", {{"SandboxId", "RETAIL"}, {"UserTokens", {std::string(xbl_token)}}}}};
  return body.dump();
}

// A hash "12" and a token "ab" give "XBL3.0 x=12;ab".
std::string mc_login_request_body(std::string_view user_hash, std::string_view xsts_token) {
  nlohmann::ordered_json body = {
      {"identityToken", "XBL3.0 x=" + std::string(user_hash) + ";" + std::string(xsts_token)}};
  return body.dump();
}

std::expected<MinecraftIdentity, std::string> exchange_to_minecraft_token(
    const std::string& ms_access_token) {
  const auto client = http_client();
  const auto xbl = TRY(handle_resp<XblResp>(
      TRY(client.post_json(endpoints::url(endpoints::XBL) + "/user/authenticate",
                           xbl_request_body(ms_access_token), SIGN_IN)),
      "XBL authenticate"));
  // front() on an empty list is undefined, so this check has to precede it. uhs then refers into
  // xbl, which lives until the function returns.
  if (xbl.display_claims.xui.empty()) return std::unexpected("No UHS in XBL response");
  const std::string& uhs = xbl.display_claims.xui.front().uhs;
  const auto xsts = TRY(
      handle_resp<XblResp>(TRY(client.post_json(endpoints::url(endpoints::XSTS) + "/xsts/authorize",
                                                xsts_request_body(xbl.token), SIGN_IN)),
                           "XSTS authorize"));
  const auto login = TRY(handle_resp<McLoginResp>(
      TRY(client.post_json(
          endpoints::url(endpoints::MC_SERVICES) + "/authentication/login_with_xbox",
          mc_login_request_body(uhs, xsts.token), SIGN_IN)),
      "MC login_with_xbox"));
  const auto answer = TRY(client.get(endpoints::url(endpoints::MC_SERVICES) + "/minecraft/profile",
                                     SIGN_IN, {{"Authorization", "Bearer " + login.access_token}}));
  // Caught before handle_resp, which would make a general error of it. handle_redirect compares
  // the message with NO_MINECRAFT to choose its page, so the text must reach it unchanged.
  if (answer.status == 404) return std::unexpected(std::string(NO_MINECRAFT));
  const auto profile = TRY(handle_resp<McProfile>(answer, "MC profile"));
  return MinecraftIdentity{profile.name, profile.id, login.access_token};
}

}  // namespace services::auth::microsoft
