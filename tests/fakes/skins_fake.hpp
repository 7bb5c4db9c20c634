#pragma once
// The skin and cape services as one loopback fake: the Mojang session server (its textures
// payload pointing at textures on this same server), the name lookups, the render service, the
// Ely.by skin system, the OptiFine cape origin, and the Minecraft services profile with the
// Xbox Live / XSTS / Minecraft sign-in chain. The environment points the launcher at it while
// the object lives.
#include <optional>
#include <string>

#include "fakes/fake_server.hpp"

namespace fakes {

struct Rgba {
  unsigned char r = 0, g = 0, b = 0, a = 255;
};

// A PNG skin of the given size, filled with `body`, its face (8,8 8x8) `face` and its hat
// layer (40,8 8x8) `hat`.
std::string skin_png(int width, int height, Rgba face, Rgba hat, Rgba body = {10, 10, 10, 255});

class SkinsFake {
 public:
  SkinsFake();
  ~SkinsFake();
  SkinsFake(const SkinsFake&) = delete;
  SkinsFake& operator=(const SkinsFake&) = delete;

  // The session server's answer for `uuid` (32 lower-case hex digits), naming a skin at
  // /textures/{uuid}/skin.png (served with `skin`) and, when given, a cape.
  void serve_player(const std::string& uuid, const std::string& skin,
                    const std::optional<std::string>& cape = std::nullopt, bool slim = false);
  // The Base64 "textures" property value of a payload document.
  static std::string textures_property(const std::string& payload_json);

  // The sign-in chain up to the Minecraft login, answering with this token; the test serves
  // GET /minecraft/profile itself.
  void serve_minecraft_login(const std::string& token);

  FakeServer server;
};

}  // namespace fakes
