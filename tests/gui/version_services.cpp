/*
 * Serves a chain of documents from one loopback server: the manifest links to each release's
 * description, which links to the client jar and the asset index, which names the sound by its
 * hash. Hashes and sizes are computed from the very bytes served, so a download can be checked
 * against them. The constructor scripts the routes first and sets the environment last; the
 * destructor removes both variables.
 */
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

VersionServices::VersionServices(const std::string& jar, std::chrono::milliseconds chunk_delay,
                                 const MoreVersionServices& more) {
  using nlohmann::json;
  // Starts as an object so that an index without sounds is written as {} and not null.
  json objects = json::object();
  if (more.sound_asset) {
    const std::string hash = sha1_of(SOUND);
    objects["minecraft/sounds/ambient/cave1.ogg"] = {{"hash", hash},
                                                     {"size", std::string(SOUND).size()}};
    // A hash beginning "ab12" is served under "/resources/ab/ab12...". The "/resources" prefix
    // must match the address put in the environment below.
    sound_route = "/resources/" + hash.substr(0, 2) + "/" + hash;
    server.on_get(sound_route, {fakes::Reply::ok(SOUND)});
  }
  server.on_get("/index.json", {fakes::Reply::ok(json{{"objects", objects}}.dump())});
  fakes::Reply client = fakes::Reply::ok(jar);
  if (chunk_delay.count() > 0) {
    client.chunk_size = 256;
    client.chunk_delay = chunk_delay;
  }
  server.on_get("/client.jar", {client});
  json listed = json::array();
  std::vector<std::string> releases = {"1.0"};
  releases.insert(releases.end(), more.releases.begin(), more.releases.end());
  for (const std::string& id : releases) {
    const json version = {
        {"id", id},
        {"mainClass", "fakegame.Main"},
        {"arguments", {{"jvm", {"-cp", "${classpath}"}}, {"game", json::array()}}},
        {"downloads",
         {{"client",
           {{"url", server.url("/client.jar")}, {"sha1", sha1_of(jar)}, {"size", jar.size()}}}}},
        {"assetIndex", {{"id", "1"}, {"url", server.url("/index.json")}}}};
    // Tests ask for "/v.json" by name, so "1.0" keeps it; "1.1" would get "/v-1.1.json".
    const std::string route = id == "1.0" ? "/v.json" : "/v-" + id + ".json";
    server.on_get(route, {fakes::Reply::ok(version.dump(2))});
    // Inserted at the front, so extra releases "1.1" and "1.2" are listed as 1.2, 1.1, 1.0, and
    // the latest release, the last of `releases`, comes first.
    listed.insert(listed.begin(), json{{"id", id},
                                       {"type", "release"},
                                       {"url", server.url(route)},
                                       {"releaseTime", "2024-01-01T00:00:00+00:00"}});
  }
  const json manifest = {{"latest", {{"release", releases.back()}}}, {"versions", listed}};
  server.on_get("/mc/game/version_manifest_v2.json", {fakes::Reply::ok(manifest.dump())});
  setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_MOJANG_RESOURCES_URL", server.url("/resources").c_str(), 1);
}

VersionServices::~VersionServices() {
  unsetenv("QUARNEL_MOJANG_META_URL");
  unsetenv("QUARNEL_MOJANG_RESOURCES_URL");
}

}  // namespace gui
