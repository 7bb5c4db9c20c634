#pragma once
// Shared set-up of the Forge and NeoForge tests: one loopback server stands in for the Mojang
// manifest, the Java runtime service, the Forge mirror, the official Forge Maven and the NeoForge
// Maven. The Java runtime it serves is a launcher script for this machine's JDK, so installers
// run on real Java.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fakes/recording_app_handle.hpp"
#include "infra/endpoints.hpp"
#include "install_fixture.hpp"
#include "java_runtime/runtime_server.hpp"
#include "services/game/settings/game_root.hpp"
#include "services/java/test_java.hpp"

namespace install_test {

inline constexpr const char* FORGE_ID = "1.20.1-forge-47.2.0";

class ForgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUARNEL_MOJANG_META_URL", server().url("/mojang").c_str(), 1);
    setenv("QUARNEL_FORGE_MIRROR_URL", server().url("/mirror").c_str(), 1);
    setenv("QUARNEL_FORGE_MAVEN_URL", server().url("/official").c_str(), 1);
    setenv("QUARNEL_NEOFORGE_MAVEN_URL", server().url("/neo").c_str(), 1);
    auto found = services::game::settings::game_root_dir();
    ASSERT_TRUE(found.has_value()) << found.error();
    root = *found;
    nlohmann::json versions = nlohmann::json::array();
    for (const char* id : {"1.21.1", "1.20.1"})
      versions.push_back({{"id", id},
                          {"type", "release"},
                          {"url", server().url(std::string("/mojang/v/") + id + ".json")},
                          {"releaseTime", "2024-01-01T00:00:00+00:00"}});
    server().on_get("/mojang/mc/game/version_manifest_v2.json",
                    {fakes::Reply::ok(nlohmann::json{{"versions", versions}}.dump())});
  }
  fakes::FakeServer& server() { return service.server; }

  // versions/{id}/{id}.json as a vanilla installation leaves it, its client jar served with the
  // reply given.
  void place_base_version(const std::string& id, fakes::Reply client) {
    const std::string route = "/client/" + id + ".jar";
    nlohmann::json version = {
        {"id", id},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"downloads", {{"client", {{"url", server().url(route)}, {"size", client.body.size()}}}}}};
    if (client.status == 200) version["downloads"]["client"]["sha1"] = sha1_of(client.body);
    fakes::write_file(root / "versions" / id / (id + ".json"), version.dump());
    server().on_get(route, {std::move(client)});
  }

  // The jar at the route, with the checksum file beside it when one is given.
  void serve_jar(const std::string& route, const std::string& jar,
                 std::optional<std::string> sha1) {
    fakes::Reply reply = fakes::Reply::ok(jar);
    reply.content_type = "application/java-archive";
    server().on_get(route, {reply});
    if (sha1) server().on_get(route + ".sha1", {fakes::Reply::ok(*sha1)});
  }

  // A Mojang runtime component whose java runs this machine's JDK.
  void publish_java(const std::string& component, int major) {
    service.publish(component,
                    runtime_tests::ready_runtime_files(
                        major, "#!/bin/sh\nexec '" + java_tests::real_java() + "' \"$@\"\n"));
  }

  std::vector<std::string> console_lines() const {
    std::vector<std::string> lines;
    for (const auto& event : app.events_named("game-console-line"))
      lines.push_back(nlohmann::json::parse(event.payload).at("line").get<std::string>());
    return lines;
  }

  std::string mirror_url(const std::string& mc_build) const {
    return infra::endpoints::forge_mirror_maven() + "/" + mc_build + "/forge-" + mc_build +
           "-installer.jar";
  }
  static std::string route_of(const std::string& url, const std::string& base) {
    return url.substr(base.size());
  }

  runtime_tests::RuntimeService service;
  fakes::RecordingAppHandle app;
  fs::path root;
};

}  // namespace install_test
