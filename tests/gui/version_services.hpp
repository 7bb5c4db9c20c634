#pragma once
// Loopback version services with one release, "1.0", whose client is the small Java test game;
// the environment points the launcher at them while the object lives.
#include <chrono>
#include <string>

#include "fakes/fake_server.hpp"

namespace gui {

struct VersionServices {
  // `chunk_delay` slows the client's download (256-byte pieces) so the installing state can be
  // seen; zero sends it at once.
  VersionServices(const std::string& jar, std::chrono::milliseconds chunk_delay);
  ~VersionServices();
  VersionServices(const VersionServices&) = delete;
  VersionServices& operator=(const VersionServices&) = delete;

  fakes::FakeServer server;
};

}  // namespace gui
