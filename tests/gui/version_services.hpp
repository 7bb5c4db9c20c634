#pragma once
// Loopback version services with one release, "1.0", whose client is the small Java test game;
// the environment points the launcher at them while the object lives.
#include <chrono>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"

namespace gui {

// What a test may add to the one release.
struct MoreVersionServices {
  // Releases listed after "1.0", each with the same description under its own id.
  std::vector<std::string> releases = {};
  // An asset index with one sound object, served at `VersionServices::sound_route` (which a
  // test may script again); otherwise the index is empty.
  bool sound_asset = false;
};

struct VersionServices {
  // `chunk_delay` slows the client's download (256-byte pieces) so the installing state can be
  // seen; zero sends it at once.
  VersionServices(const std::string& jar, std::chrono::milliseconds chunk_delay,
                  const MoreVersionServices& more = {});
  ~VersionServices();
  VersionServices(const VersionServices&) = delete;
  VersionServices& operator=(const VersionServices&) = delete;

  static constexpr const char* SOUND = "a sound of the game";
  fakes::FakeServer server;
  std::string sound_route;  // empty without the sound asset
};

}  // namespace gui
