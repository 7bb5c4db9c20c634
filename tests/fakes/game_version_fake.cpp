/*
 * Serves one made-up release as a chain of documents: the manifest leads to the version JSON,
 * which leads to the client jar, the library and the asset index. Hashes and sizes are computed
 * from the very bytes served, so a download that checks them passes. The server already listens
 * when the constructor body runs, so its port can go into the addresses.
 */
#include "fakes/game_version_fake.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fakes/modrinth_fake.hpp"

namespace fakes {

GameVersionFake::GameVersionFake(const std::string& id, const std::string& client,
                                 const std::string& library) {
  using nlohmann::json;
  server.on_get("/index.json", {Reply::ok(json{{"objects", json::object()}}.dump())});
  server.on_get("/client.jar", {Reply::ok(client)});
  server.on_get("/tool.jar", {Reply::ok(library)});
  // The extra braces around the library entry make "libraries" an array of one object.
  const json version = {{"id", id},
                        {"mainClass", "fakegame.Main"},
                        {"downloads",
                         {{"client",
                           {{"url", server.url("/client.jar")},
                            {"sha1", sha1_hex(client)},
                            {"size", client.size()}}}}},
                        {"libraries",
                         {{{"name", "org.example:tool:1.0"},
                           {"downloads",
                            {{"artifact",
                              {{"path", LIBRARY_PATH},
                               {"url", server.url("/tool.jar")},
                               {"sha1", sha1_hex(library)},
                               {"size", library.size()}}}}}}}},
                        {"assetIndex", {{"id", "1"}, {"url", server.url("/index.json")}}}};
  server.on_get("/v.json", {Reply::ok(version.dump(2))});
  const json manifest = {{"latest", {{"release", id}}},
                         {"versions",
                          {{{"id", id},
                            {"type", "release"},
                            {"url", server.url("/v.json")},
                            {"releaseTime", "2024-01-01T00:00:00+00:00"}}}}};
  server.on_get("/mc/game/version_manifest_v2.json", {Reply::ok(manifest.dump())});
  // The environment belongs to the whole process, so two of these objects must not live at once:
  // the later would redirect the earlier, and the first destroyed would clear both.
  setenv("QUARNEL_MOJANG_META_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_MOJANG_RESOURCES_URL", server.url("/resources").c_str(), 1);
}

GameVersionFake::~GameVersionFake() {
  // Members are destroyed after this body, so the variables are gone before the server stops.
  unsetenv("QUARNEL_MOJANG_META_URL");
  unsetenv("QUARNEL_MOJANG_RESOURCES_URL");
}

}  // namespace fakes
