/*
 * Points the four service variables at one loopback server and scripts the Xbox, XSTS, Minecraft
 * login and profile answers, each feeding the next step of a sign-in. The constructor scripts
 * nothing for the token endpoint, so a test adds that answer itself with token_reply. Afterwards
 * token_field looks through the server's recorded requests to show what was sent there.
 */
#include "fakes/microsoft_services_fake.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fakes/launcher_api_fake.hpp"
#include "services/auth/microsoft/oauth_url.hpp"

namespace fakes {
namespace {

constexpr const char* MS_SERVICE_VARIABLES[] = {"QUARNEL_MS_LOGIN_URL", "QUARNEL_XBL_URL",
                                                "QUARNEL_XSTS_URL", "QUARNEL_MC_SERVICES_URL"};

}  // namespace

MicrosoftServicesFake::MicrosoftServicesFake() {
  for (const char* name : MS_SERVICE_VARIABLES) setenv(name, server.base_url().c_str(), 1);
  unsetenv("MS_CLIENT_SECRET");
  server.on(
      "POST", XBL_PATH,
      {Reply::ok(R"({"Token":"xbl-t","DisplayClaims":{"xui":[{"uhs":"U1"},{"uhs":"U2"}]}})")});
  server.on("POST", "/xsts/authorize",
            {Reply::ok(R"({"Token":"xsts-t","DisplayClaims":{"xui":[{"uhs":"U1"}]}})")});
  server.on("POST", "/authentication/login_with_xbox",
            {Reply::ok(R"({"access_token":"mc-token","expires_in":86400})")});
  server.on_get(PROFILE_PATH,
                {Reply::ok(std::string(R"({"id":")") + PLAYER_ID + R"(","name":"Steve"})")});
}

MicrosoftServicesFake::~MicrosoftServicesFake() {
  for (const char* name : MS_SERVICE_VARIABLES) unsetenv(name);
}

Reply MicrosoftServicesFake::token_reply(const std::string& access, const std::string& refresh) {
  return LauncherApiFake::token_reply(access, refresh);  // both token answers have this shape
}

// Counts from 0. The short circuit matters: seen grows only for requests to the token path, so
// with a profile request between two token requests, n = 1 still means the second token request.
std::string MicrosoftServicesFake::token_field(std::size_t n, const std::string& key) const {
  std::size_t seen = 0;
  for (const auto& r : server.requests()) {
    if (r.path != TOKEN_PATH || seen++ != n) continue;
    return services::auth::microsoft::parse_param(r.body, key).value_or("<none>");
  }
  return "<no request>";
}

}  // namespace fakes
