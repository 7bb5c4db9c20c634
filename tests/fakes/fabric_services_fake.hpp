#pragma once
// Fabric's metadata service and Maven repository for one game version, as loopback routes of a
// given server under "/fabric-meta" and "/fabric-maven"; the environment points the launcher at
// them while the object lives. The helpers below it serve the same shapes for any loader.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_server.hpp"

namespace fakes {

// A Maven artifact at `path` with its published ".sha1" beside it.
void serve_maven_artifact(FakeServer& server, const std::string& path, const std::string& bytes);

// A loader profile as the metadata services return it.
nlohmann::json loader_profile(const std::string& id, const std::string& inherits_from,
                              nlohmann::json libraries);

class FabricServicesFake {
 public:
  FabricServicesFake(FakeServer& server, std::string game_version);
  ~FabricServicesFake();
  FabricServicesFake(const FabricServicesFake&) = delete;
  FabricServicesFake& operator=(const FabricServicesFake&) = delete;

  // The loader list of the game version, in the order given: each version and its stable flag.
  void list_loaders(const std::vector<std::pair<std::string, bool>>& loaders);
  // Makes loader `version` installable: its profile, whose one library names no repository (so
  // the default one is used) and which leaves the intermediary out (the installer adds it), the
  // loader jar and the game version's intermediary jar.
  void serve_loader(const std::string& version, const std::string& loader_jar,
                    const std::string& intermediary_jar);

  // The profile id the metadata service gives loader `version`.
  std::string profile_id(const std::string& version) const;
  // Where the loader jar and the intermediary jar lie under the libraries folder.
  std::string loader_jar_path(const std::string& version) const;
  std::string intermediary_jar_path() const;

 private:
  FakeServer& server_;
  std::string game_;
};

}  // namespace fakes
