#include "gui/version_services.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>

#include "infra/sha1.hpp"

namespace gui {
namespace {

std::string sha1_of(const std::string& bytes) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

}  // namespace

VersionServices::VersionServices(const std::string& jar, std::chrono::milliseconds chunk_delay) {
  using nlohmann::json;
  const std::string index = json{{"objects", json::object()}}.dump();
  server.on_get("/index.json", {fakes::Reply::ok(index)});
  fakes::Reply client = fakes::Reply::ok(jar);
  if (chunk_delay.count() > 0) {
    client.chunk_size = 256;
    client.chunk_delay = chunk_delay;
  }
  server.on_get("/client.jar", {client});
  const json version = {
      {"id", "1.0"},
      {"mainClass", "fakegame.Main"},
      {"arguments", {{"jvm", {"-cp", "${classpath}"}}, {"game", json::array()}}},
      {"downloads",
       {{"client",
         {{"url", server.url("/client.jar")}, {"sha1", sha1_of(jar)}, {"size", jar.size()}}}}},
      {"assetIndex", {{"id", "1"}, {"url", server.url("/index.json")}}}};
  server.on_get("/v.json", {fakes::Reply::ok(version.dump(2))});
  const json manifest = {{"latest", {{"release", "1.0"}}},
                         {"versions",
                          {{{"id", "1.0"},
                            {"type", "release"},
                            {"url", server.url("/v.json")},
                            {"releaseTime", "2024-01-01T00:00:00+00:00"}}}}};
  server.on_get("/mc/game/version_manifest_v2.json", {fakes::Reply::ok(manifest.dump())});
  setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_MOJANG_RESOURCES_URL", server.url("/resources").c_str(), 1);
}

VersionServices::~VersionServices() {
  unsetenv("QUARNEL_MOJANG_META_URL");
  unsetenv("QUARNEL_MOJANG_RESOURCES_URL");
}

}  // namespace gui
