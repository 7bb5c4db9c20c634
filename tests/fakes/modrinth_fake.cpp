#include "fakes/modrinth_fake.hpp"

#include <cstdlib>
#include <span>

#include "infra/sha1.hpp"

namespace fakes {

ModrinthFake::ModrinthFake() {
  setenv("QUARNEL_MODRINTH_API_URL", server.base_url().c_str(), 1);
  server.on("POST", "/v2/version_files", [this](const RecordedRequest& request) {
    return Reply::ok(answer_lookup(known_files_, request).dump());
  });
  server.on("POST", "/v2/version_files/update", [this](const RecordedRequest& request) {
    return Reply::ok(answer_lookup(updates_, request).dump());
  });
}
ModrinthFake::~ModrinthFake() { unsetenv("QUARNEL_MODRINTH_API_URL"); }

std::string sha1_hex(const std::string& bytes) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

std::string ModrinthFake::host_file(const std::string& name, const std::string& bytes) {
  server.on_get("/files/" + name, {Reply::ok(bytes)});
  return server.url("/files/" + name);
}

void ModrinthFake::add_version(const nlohmann::json& version) {
  server.on_get("/v2/version/" + version.at("id").get<std::string>(),
                {Reply::ok(version.dump()).with_header("Content-Type", "application/json")});
}

void ModrinthFake::add_project_versions(const std::string& project_id,
                                        const nlohmann::json& versions) {
  server.on_get("/v2/project/" + project_id + "/version", {Reply::ok(versions.dump())});
}

nlohmann::json ModrinthFake::publish(const std::string& id, const std::string& project_id,
                                     const std::string& filename, const std::string& bytes,
                                     nlohmann::json dependencies) {
  nlohmann::json version = {
      {"id", id},
      {"project_id", project_id},
      {"name", id},
      {"version_number", "1.0"},
      {"dependencies", std::move(dependencies)},
      {"files",
       {{{"id", "file-" + id},
         {"url", host_file(filename, bytes)},
         {"filename", filename},
         {"primary", true},
         {"hashes", {{"sha1", sha1_hex(bytes)}, {"sha512", "not checked here"}}}}}}};
  add_version(version);
  return version;
}

std::vector<std::vector<std::string>> ModrinthFake::version_files_requests() const {
  std::vector<std::vector<std::string>> lists;
  for (const auto& r : server.requests())
    if (r.method == "POST" && r.path == "/v2/version_files")
      lists.push_back(nlohmann::json::parse(r.body).at("hashes").get<std::vector<std::string>>());
  return lists;
}

nlohmann::json ModrinthFake::requires_version(const std::string& version_id) {
  return {{"version_id", version_id}, {"project_id", nullptr}, {"dependency_type", "required"}};
}

nlohmann::json ModrinthFake::requires_project(const std::string& project_id) {
  return {{"project_id", project_id}, {"dependency_type", "required"}};
}

void ModrinthFake::know_file(const std::string& sha1, const nlohmann::json& version) {
  std::lock_guard lock(lookups_mutex_);
  known_files_[sha1] = version;
}

void ModrinthFake::offer_update(const std::string& sha1, const nlohmann::json& latest) {
  std::lock_guard lock(lookups_mutex_);
  updates_[sha1] = latest;
}

nlohmann::json ModrinthFake::answer_lookup(const std::map<std::string, nlohmann::json>& known,
                                           const RecordedRequest& request) const {
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  nlohmann::json answer = nlohmann::json::object();
  if (!body.is_object() || !body.contains("hashes")) return answer;
  std::lock_guard lock(lookups_mutex_);
  for (const auto& hash : body["hashes"]) {
    if (!hash.is_string()) continue;
    const auto found = known.find(hash.get<std::string>());
    if (found != known.end()) answer[found->first] = found->second;
  }
  return answer;
}

std::vector<std::string> ModrinthFake::file_requests() const {
  std::vector<std::string> paths;
  for (const auto& r : server.requests())
    if (r.path.starts_with("/files/")) paths.push_back(r.path);
  return paths;
}

std::vector<RecordedRequest> ModrinthFake::api_requests() const {
  std::vector<RecordedRequest> found;
  for (const auto& r : server.requests())
    if (r.path.starts_with("/v2/")) found.push_back(r);
  return found;
}

}  // namespace fakes
