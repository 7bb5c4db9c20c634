#pragma once
// The launcher's own API server and Ely.by's services as loopback fakes on one server: the
// token exchange ("/integrations/ely/oauth/token"), the account service ("/api/account/v1/info"),
// the authentication server ("/auth/..."), and the authlib-injector sources under "/meta",
// "/mirror" and "/github", and the CurseForge proxy ("/integrations/curseforge/v1": fingerprint
// matches and mods by id). The environment points the launcher at it while the object lives.
#include <cstdint>
#include <map>
#include <mutex>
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

  static constexpr const char* CF_FINGERPRINTS_PATH =
      "/integrations/curseforge/v1/fingerprints/432";
  static constexpr const char* CF_MODS_PATH = "/integrations/curseforge/v1/mods";

  // The fingerprint lookup answers `match` (an exactMatches element) when `fingerprint` is asked.
  void curseforge_match(std::int32_t fingerprint, const nlohmann::json& match);
  // GET ".../mods?modIds=…" answers the briefs of the asked ids.
  void curseforge_mod(const nlohmann::json& brief);

  FakeServer server;

 private:
  mutable std::mutex curseforge_mutex_;
  std::map<std::int32_t, nlohmann::json> cf_matches_;
  std::map<std::uint32_t, nlohmann::json> cf_mods_;
};

}  // namespace fakes
