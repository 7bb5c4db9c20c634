#pragma once
// The launcher's API proxy for CurseForge ("/integrations/curseforge/v1") and a file host
// ("/cdn/…") on one loopback server. The environment points the launcher's API base at it while
// the object lives.
#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_server.hpp"

namespace fakes {

class CurseforgeProxyFake {
 public:
  CurseforgeProxyFake();
  ~CurseforgeProxyFake();
  CurseforgeProxyFake(const CurseforgeProxyFake&) = delete;
  CurseforgeProxyFake& operator=(const CurseforgeProxyFake&) = delete;

  static constexpr const char* PROXY = "/integrations/curseforge/v1";

  // GET {PROXY}{path} (any query) answers `body` as JSON with `status`.
  void answer(const std::string& path, const nlohmann::json& body, int status = 200);
  // GET {PROXY}{path} answers `status` with a plain body.
  void answer_status(const std::string& path, int status, std::string body = {});

  // Serves `bytes` at "/cdn/{name}" (after `delay`) and gives its URL.
  std::string host_file(const std::string& name, const std::string& bytes,
                        std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  // A file record of the CurseForge API.
  static nlohmann::json file_record(std::uint32_t file_id, const std::string& file_name,
                                    std::optional<std::string> download_url,
                                    const std::string& file_date = "2024-05-01T00:00:00Z");

  enum class Link { in_record, download_url_only };
  // Hosts `bytes` and serves the record of project/file with its link where `link` says (the
  // download-url route answers in both cases).
  void publish_file(std::uint32_t project_id, std::uint32_t file_id, const std::string& file_name,
                    const std::string& bytes, Link link = Link::in_record,
                    std::chrono::milliseconds delay = std::chrono::milliseconds(0));

  // A project record of the CurseForge API.
  static nlohmann::json mod_record(std::uint32_t id, const std::string& slug,
                                   const std::string& name, std::uint32_t class_id);
  // The browsing routes: a search page of `mods`, one project, a project's files, the
  // categories and the game versions.
  void answer_search(const nlohmann::json& mods);
  void answer_mod(const nlohmann::json& mod);
  void answer_mod_files(std::uint32_t project_id, const nlohmann::json& files);
  void answer_categories(const nlohmann::json& categories);
  void answer_minecraft_versions(const std::vector<std::string>& versions);

  // Targets of the proxy requests (path and query as sent, the proxy prefix removed), in order.
  std::vector<std::string> proxy_targets() const;
  std::vector<RecordedRequest> proxy_requests() const;
  // Paths of the file host requests, in order.
  std::vector<std::string> file_requests() const;

  FakeServer server;
};

}  // namespace fakes
