#pragma once
// One game release in a version manifest on loopback: its version JSON, a client jar, one
// library and an empty asset index. The environment points the launcher's manifest and asset
// addresses at it while the object lives.
#include <string>

#include "fakes/fake_server.hpp"

namespace fakes {

class GameVersionFake {
 public:
  // Where the release's one library lies under the libraries folder.
  static constexpr const char* LIBRARY_PATH = "org/example/tool/1.0/tool-1.0.jar";

  GameVersionFake(const std::string& id, const std::string& client, const std::string& library);
  ~GameVersionFake();
  GameVersionFake(const GameVersionFake&) = delete;
  GameVersionFake& operator=(const GameVersionFake&) = delete;

  FakeServer server;
};

}  // namespace fakes
