/*
 * Eight environment variables are aimed at one local server, so a test decides what the catalogue
 * sees by registering replies under the paths named here and then passing fetcher() to the
 * function under test. The builders turn short lists into the manifest JSON and Maven XML that
 * those paths answer with, and the path helpers say where version folders belong in the isolated
 * home. SetUp has to run before the first load, so a derived fixture that overrides it calls this
 * one first.
 */
#pragma once
// Shared set-up of the catalogue tests: one loopback server standing in for every service (each
// under its own path prefix where their paths would collide), an isolated home, and a fetcher
// whose retry waits are recorded instead of slept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/command_job.hpp"
#include "fakes/fake_server.hpp"
#include "fakes/temp_dir.hpp"
#include "services/game/versions/fetcher.hpp"

namespace versions_test {

namespace versions = services::game::versions;
using fakes::Reply;

struct ManifestEntry {
  std::string id;
  std::string type;
  std::string release_time;
};

class CatalogueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 1 overwrites an earlier value. Each test has its own server member, so an address
    // set by the test before it must not survive.
    setenv("QUARNEL_MOJANG_META_URL", server.url("/mojang").c_str(), 1);
    setenv("QUARNEL_FABRIC_META_URL", server.url("/fabric").c_str(), 1);
    setenv("QUARNEL_QUILT_META_URL", server.url("/quilt").c_str(), 1);
    setenv("QUARNEL_FORGE_FILES_URL", server.url("/files").c_str(), 1);
    setenv("QUARNEL_FORGE_MIRROR_URL", server.url("/mirror").c_str(), 1);
    setenv("QUARNEL_FORGE_MAVEN_URL", server.url("/official").c_str(), 1);
    setenv("QUARNEL_NEOFORGE_MAVEN_URL", server.url("/neo").c_str(), 1);
    setenv("PLATFORM_API_BASE_URL", server.url("/api").c_str(), 1);
  }
  // The catalogue loads run as a command's would, within its job.
  fakes::CommandJob job;

  static constexpr const char* manifest_path = "/mojang/mc/game/version_manifest_v2.json";
  static constexpr const char* promotions_path =
      "/files/maven/net/minecraftforge/forge/promotions_slim.json";
  static constexpr const char* mirror_metadata_path =
      "/mirror/net/minecraftforge/forge/maven-metadata.xml";
  // Shares its tail with the mirror path. The prefix alone tells the two repositories apart and
  // lets a test count requests to each.
  static constexpr const char* official_metadata_path =
      "/official/net/minecraftforge/forge/maven-metadata.xml";
  static constexpr const char* neoforge_metadata_path =
      "/neo/releases/net/neoforged/neoforge/maven-metadata.xml";

  // The manifest document; each entry's description lies at /v/<id>.json.
  std::string manifest_json(const std::vector<ManifestEntry>& list) const {
    nlohmann::json versions = nlohmann::json::array();
    for (const auto& e : list)
      versions.push_back({{"id", e.id},
                          {"type", e.type},
                          {"url", server.url("/v/" + e.id + ".json")},
                          {"time", e.release_time},
                          {"releaseTime", e.release_time}});
    // The latest release is a filler: no list in these tests holds the id x.
    return nlohmann::json{{"latest", {{"release", "x"}}}, {"versions", versions}}.dump();
  }
  void serve_manifest(const std::vector<ManifestEntry>& list) {
    server.on_get(manifest_path, {Reply::ok(manifest_json(list))});
  }

  // Keeps order and duplicates, and inserts the versions unescaped, so they must hold no XML
  // markup characters.
  static std::string maven_metadata(const std::vector<std::string>& versions) {
    std::string xml = "<?xml version=\"1.0\"?><metadata><versioning><versions>\n";
    for (const auto& v : versions) xml += "  <version>" + v + "</version>\n";
    return xml + "</versions></versioning></metadata>\n";
  }

  // The callback captures this fixture, so the fetcher must not outlive it.
  versions::Fetcher fetcher() {
    return versions::Fetcher{.sleep = [this](std::chrono::milliseconds d) {
      // Guards the vector in case waits are reported from more than one thread.
      std::lock_guard lock(mutex_);
      waits.push_back(d);
    }};
  }

  std::filesystem::path game_root() const { return home.launcher_dir() / "game"; }
  std::filesystem::path versions_dir() const { return game_root() / "versions"; }

  fakes::IsolatedHome home;
  fakes::FakeServer server;
  std::vector<std::chrono::milliseconds> waits;

 private:
  std::mutex mutex_;
};

// Turns a whole result into one string, so a comparison also covers order and fields that are left
// out, such as the channel of a build without one.
template <class T>
std::string compact(const T& value) {
  return ::json::write_compact(value);
}

}  // namespace versions_test
