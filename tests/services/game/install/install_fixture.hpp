#pragma once
// Shared set-up of the installation tests: an isolated home, one loopback server standing in for
// every outside service, a recording application handle, and helpers that serve files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"
#include "fakes/recording_app_handle.hpp"
#include "fakes/temp_dir.hpp"
#include "infra/sha1.hpp"
#include "services/game/settings/game_root.hpp"

namespace install_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string sha1_of(const std::string& bytes) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

class InstallFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* variable :
         {"QUARNEL_MOJANG_RESOURCES_URL", "QUARNEL_MOJANG_META_URL", "QUARNEL_FABRIC_META_URL",
          "QUARNEL_QUILT_META_URL", "QUARNEL_FABRIC_MAVEN_URL", "QUARNEL_QUILT_MAVEN_URL",
          "QUARNEL_MOJANG_LIBRARIES_URL"})
      setenv(variable, server.url(std::string("/") + variable).c_str(), 1);
    auto found = services::game::settings::game_root_dir();
    ASSERT_TRUE(found.has_value()) << found.error();
    root = *found;
  }
  std::string base(const char* variable) const { return server.url(std::string("/") + variable); }

  // With this set, a file served with a pause waits instead until this many requests have been
  // answered together: the download limit is then seen reached, not only kept.
  std::size_t hold_for_peak = 0;

  // Serves the bytes at the path after a short pause, so parallel downloads overlap.
  void serve(const std::string& path, const std::string& bytes,
             std::chrono::milliseconds delay = 0ms) {
    if (hold_for_peak > 0 && delay > 0ms) {
      server.on("GET", path, [this, bytes](const fakes::RecordedRequest&) {
        server.wait_for_peak_in_flight(hold_for_peak, std::chrono::seconds(10));
        return fakes::Reply::ok(bytes);
      });
      return;
    }
    fakes::Reply reply = fakes::Reply::ok(bytes);
    reply.delay = delay;
    server.on_get(path, {reply});
  }

  std::vector<std::string> console_lines() const {
    std::vector<std::string> lines;
    for (const auto& event : app.events_named("game-console-line")) {
      auto payload = nlohmann::json::parse(event.payload);
      EXPECT_EQ(payload.at("source"), "stdout");
      lines.push_back(payload.at("line").get<std::string>());
    }
    return lines;
  }

  fakes::IsolatedHome home;
  fakes::FakeServer server;
  fakes::RecordingAppHandle app;
  fs::path root;
};

}  // namespace install_test
