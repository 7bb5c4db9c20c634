#pragma once
// Modrinth on loopback: the API under "/v2" (versions by id, a project's versions query) and a
// file host under "/files" on the same server. The environment points the launcher at it while
// the object lives.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"

namespace fakes {

class ModrinthFake {
 public:
  ModrinthFake();
  ~ModrinthFake();
  ModrinthFake(const ModrinthFake&) = delete;
  ModrinthFake& operator=(const ModrinthFake&) = delete;

  // Serves `bytes` at "/files/{name}" and gives its URL.
  std::string host_file(const std::string& name, const std::string& bytes);
  // Serves the version object at "/v2/version/{id}".
  void add_version(const nlohmann::json& version);
  // Serves the list at "/v2/project/{project_id}/version" (any query).
  void add_project_versions(const std::string& project_id, const nlohmann::json& versions);

  // A version with one primary file `filename` holding `bytes`, hosted here, with its SHA-1;
  // the version is served too.
  nlohmann::json publish(const std::string& id, const std::string& project_id,
                         const std::string& filename, const std::string& bytes,
                         nlohmann::json dependencies = nlohmann::json::array());
  // The hash lists of the version_files requests, in the order they came.
  std::vector<std::vector<std::string>> version_files_requests() const;

  static nlohmann::json requires_version(const std::string& version_id);
  static nlohmann::json requires_project(const std::string& project_id);

  // POST "/v2/version_files" answers `version` for `sha1`; POST "/v2/version_files/update"
  // answers `latest` for it. Either answer holds only the requested hashes it knows.
  void know_file(const std::string& sha1, const nlohmann::json& version);
  void offer_update(const std::string& sha1, const nlohmann::json& latest);

  // Paths of the requests under "/files/", in the order they came.
  std::vector<std::string> file_requests() const;
  // Requests under "/v2/", in the order they came.
  std::vector<RecordedRequest> api_requests() const;

  FakeServer server;

 private:
  nlohmann::json answer_lookup(const std::map<std::string, nlohmann::json>& known,
                               const RecordedRequest& request) const;

  mutable std::mutex lookups_mutex_;
  std::map<std::string, nlohmann::json> known_files_;
  std::map<std::string, nlohmann::json> updates_;
};

std::string sha1_hex(const std::string& bytes);

}  // namespace fakes
