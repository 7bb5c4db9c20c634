#include "fakes/launcher_api_fake.hpp"

#include <cstdlib>

namespace fakes {
namespace {

constexpr const char* VARIABLES[] = {"PLATFORM_API_BASE_URL",      "QUARNEL_ELY_AUTH_URL",
                                     "QUARNEL_ELY_ACCOUNT_URL",    "QUARNEL_AUTHLIB_META_URL",
                                     "QUARNEL_AUTHLIB_MIRROR_URL", "QUARNEL_GITHUB_API_URL"};

}  // namespace

LauncherApiFake::LauncherApiFake() {
  setenv("PLATFORM_API_BASE_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_ELY_AUTH_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_ELY_ACCOUNT_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_AUTHLIB_META_URL", server.url("/meta").c_str(), 1);
  setenv("QUARNEL_AUTHLIB_MIRROR_URL", server.url("/mirror").c_str(), 1);
  setenv("QUARNEL_GITHUB_API_URL", server.url("/github").c_str(), 1);
}

LauncherApiFake::~LauncherApiFake() {
  for (const char* name : VARIABLES) unsetenv(name);
}

Reply LauncherApiFake::token_reply(const std::string& access, const std::string& refresh) {
  nlohmann::json body = {{"access_token", access}, {"token_type", "Bearer"}, {"expires_in", 3600}};
  if (!refresh.empty()) body["refresh_token"] = refresh;
  return Reply::ok(body.dump());
}

std::vector<std::string> LauncherApiFake::bodies(const std::string& path) const {
  std::vector<std::string> out;
  for (const auto& request : server.requests())
    if (request.path == path) out.push_back(request.body);
  return out;
}

}  // namespace fakes
