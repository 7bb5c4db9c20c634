/*
 * Registers loader lists, profiles and jars as routes on a server owned by the caller, and points
 * two environment variables at their prefixes while the object lives. serve_loader is the main
 * path: it builds the profile with loader_profile and puts both jars up through
 * serve_maven_artifact, using the same path helpers that tests can call for the libraries folder.
 * The game version given at construction goes into the routes, the profile id and the
 * intermediary's path.
 */
#include "fakes/fabric_services_fake.hpp"

#include <cstdlib>

#include "fakes/modrinth_fake.hpp"

namespace fakes {

void serve_maven_artifact(FakeServer& server, const std::string& path, const std::string& bytes) {
  server.on_get(path, {Reply::ok(bytes)});
  // The checksum is computed from the very bytes served, so a client that verifies the download
  // finds a match.
  server.on_get(path + ".sha1", {Reply::ok(sha1_hex(bytes))});
}

nlohmann::json loader_profile(const std::string& id, const std::string& inherits_from,
                              nlohmann::json libraries) {
  return {{"id", id},
          {"inheritsFrom", inherits_from},
          {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
          {"libraries", std::move(libraries)}};
}

// Only a reference to the server is kept, so the server must outlive this object.
FabricServicesFake::FabricServicesFake(FakeServer& server, std::string game_version)
    : server_(server), game_(std::move(game_version)) {
  setenv("QUARNEL_FABRIC_META_URL", server_.url("/fabric-meta").c_str(), 1);
  setenv("QUARNEL_FABRIC_MAVEN_URL", server_.url("/fabric-maven").c_str(), 1);
}

FabricServicesFake::~FabricServicesFake() {
  unsetenv("QUARNEL_FABRIC_META_URL");
  unsetenv("QUARNEL_FABRIC_MAVEN_URL");
}

void FabricServicesFake::list_loaders(const std::vector<std::pair<std::string, bool>>& loaders) {
  nlohmann::json list = nlohmann::json::array();
  // Build numbers count down from the list's length: three loaders get 3, 2 and 1, so the first
  // one listed has the highest.
  int build = static_cast<int>(loaders.size());
  for (const auto& [version, stable] : loaders)
    list.push_back({{"loader",
                     {{"separator", "."},
                      {"build", build--},
                      {"maven", "net.fabricmc:fabric-loader:" + version},
                      {"version", version},
                      {"stable", stable}}}});
  server_.on_get("/fabric-meta/v2/versions/loader/" + game_, {Reply::ok(list.dump())});
}

void FabricServicesFake::serve_loader(const std::string& version, const std::string& loader_jar,
                                      const std::string& intermediary_jar) {
  const nlohmann::json libraries =
      nlohmann::json::array({{{"name", "net.fabricmc:fabric-loader:" + version}}});
  // The profile inherits from the game version, and its id comes from profile_id, so tests can
  // compute the same id.
  server_.on_get("/fabric-meta/v2/versions/loader/" + game_ + "/" + version + "/profile/json",
                 {Reply::ok(loader_profile(profile_id(version), game_, libraries).dump())});
  serve_maven_artifact(server_, "/fabric-maven/" + loader_jar_path(version), loader_jar);
  // This path depends on the game version alone, so with several loaders the jar given last is the
  // one served.
  serve_maven_artifact(server_, "/fabric-maven/" + intermediary_jar_path(), intermediary_jar);
}

std::string FabricServicesFake::profile_id(const std::string& version) const {
  // Loader "0.15.0" for game "1.20.1" gives "fabric-loader-0.15.0-1.20.1".
  return "fabric-loader-" + version + "-" + game_;
}

std::string FabricServicesFake::loader_jar_path(const std::string& version) const {
  return "net/fabricmc/fabric-loader/" + version + "/fabric-loader-" + version + ".jar";
}

std::string FabricServicesFake::intermediary_jar_path() const {
  return "net/fabricmc/intermediary/" + game_ + "/intermediary-" + game_ + ".jar";
}

}  // namespace fakes
