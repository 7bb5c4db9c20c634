#pragma once
// The launcher's own API server and Ely.by's services as loopback fakes on one server: the
// token exchange ("/integrations/ely/oauth/token"), the account service ("/api/account/v1/info"),
// the authentication server ("/auth/..."), and the authlib-injector sources under "/meta",
// "/mirror" and "/github". The environment points the launcher at it while the object lives.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"

namespace fakes {

class LauncherApiFake {
 public:
  LauncherApiFake();
  ~LauncherApiFake();
  LauncherApiFake(const LauncherApiFake&) = delete;
  LauncherApiFake& operator=(const LauncherApiFake&) = delete;

  static constexpr const char* TOKEN_PATH = "/integrations/ely/oauth/token";

  // A token answer: access token, optional refresh token, "Bearer", 3600 s.
  static Reply token_reply(const std::string& access, const std::string& refresh = {});
  // Bodies of the requests to one path, in order.
  std::vector<std::string> bodies(const std::string& path) const;

  FakeServer server;
};

}  // namespace fakes
