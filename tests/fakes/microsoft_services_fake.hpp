#pragma once
// The Microsoft sign-in service, Xbox Live, XSTS and the Minecraft services as loopback fakes on
// one server, answering the token chain for the player "Steve" until a test scripts otherwise.
// The environment points the launcher at it while the object lives.
#include <string>

#include "fakes/fake_server.hpp"

namespace fakes {

class MicrosoftServicesFake {
 public:
  MicrosoftServicesFake();
  ~MicrosoftServicesFake();
  MicrosoftServicesFake(const MicrosoftServicesFake&) = delete;
  MicrosoftServicesFake& operator=(const MicrosoftServicesFake&) = delete;

  static constexpr const char* TOKEN_PATH = "/oauth20_token.srf";
  static constexpr const char* XBL_PATH = "/user/authenticate";
  static constexpr const char* PROFILE_PATH = "/minecraft/profile";
  static constexpr const char* PLAYER_ID = "0123456789abcdef0123456789abcdef";

  // A Microsoft token answer; an empty refresh token is left out.
  static Reply token_reply(const std::string& access, const std::string& refresh = {});
  // The decoded value of `key` in the n-th form sent to the token endpoint ("<none>" when the
  // form has no such field, "<no request>" when there was no such request).
  std::string token_field(std::size_t n, const std::string& key) const;

  FakeServer server;
};

}  // namespace fakes
