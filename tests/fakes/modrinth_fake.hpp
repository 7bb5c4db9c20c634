#pragma once
// Modrinth on loopback: the API under "/v2" (versions by id, a project's versions query, search,
// projects and tags) and a file host under "/files" on the same server. The page's own requests
// get a CORS header. The environment points the launcher at it while the object lives.
#include <cstddef>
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
  // GET "/v2/search" answers the hits listed for the query's project type (none for a type not
  // listed) as a page of `total_hits` results (0: as many as listed); a query whose search text
  // is `failing_text` answers 500.
  void answer_search(std::map<std::string, nlohmann::json> hits_by_type,
                     std::string failing_text = {}, std::size_t total_hits = 0);
  // Serves the project object at "/v2/project/{id}".
  void add_project(const nlohmann::json& project);
  // GET "/v2/tag/category" and "/v2/tag/game_version".
  void answer_tags(const nlohmann::json& categories, const nlohmann::json& game_versions);
  // A search hit and a project object as the page reads them.
  static nlohmann::json search_hit(const std::string& id, const std::string& title,
                                   const std::string& project_type);
  static nlohmann::json project(const std::string& id, const std::string& title,
                                const std::string& project_type, const std::string& body);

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
