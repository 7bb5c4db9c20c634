/*
 * Builds replies in the shape of the CurseForge API and registers them as GET routes on one
 * loopback server, whose address sits in an environment variable while the object lives. API
 * replies go through answer, which puts the proxy prefix before the path; file bytes go through
 * host_file, under "/cdn/". publish_file joins the two and hosts the bytes first, because the
 * record and the link route both need the resulting URL. The request lists are picked out of the
 * server's one log by the same two prefixes.
 */
#include "fakes/curseforge_proxy_fake.hpp"

#include <cstdlib>
#include <string_view>

namespace fakes {

namespace {

// Project 10 and file 20 give "/mods/10/files/20"; publish_file adds "/download-url" to it for the
// link route.
std::string curseforge_fake_mod_file_path(std::uint32_t project_id, std::uint32_t file_id) {
  return "/mods/" + std::to_string(project_id) + "/files/" + std::to_string(file_id);
}

}  // namespace

// The variable belongs to the whole process, so only the fake made last is in effect, and the code
// under test has to read it after this point.
CurseforgeProxyFake::CurseforgeProxyFake() {
  // A trailing "/" on the base must not double the proxy's slash.
  setenv("PLATFORM_API_BASE_URL", (server.base_url() + "/").c_str(), 1);
}
CurseforgeProxyFake::~CurseforgeProxyFake() { unsetenv("PLATFORM_API_BASE_URL"); }

void CurseforgeProxyFake::answer(const std::string& path, const nlohmann::json& body, int status) {
  Reply reply = Reply::status_only(status, body.dump());
  // status_only marks its body as plain text, so the type is replaced before the reply is stored.
  reply.content_type = "application/json";
  server.on_get(std::string(PROXY) + path, {std::move(reply)});
}

void CurseforgeProxyFake::answer_status(const std::string& path, int status, std::string body) {
  Reply reply = Reply::status_only(status, std::move(body));
  reply.content_type = "text/plain";
  server.on_get(std::string(PROXY) + path, {std::move(reply)});
}

// The name may hold slashes: publish_file passes "20/a.jar" for file 20, which keeps files of
// equal name on separate routes.
std::string CurseforgeProxyFake::host_file(const std::string& name, const std::string& bytes,
                                           std::chrono::milliseconds delay) {
  Reply reply = Reply::ok(bytes);
  reply.delay = delay;
  server.on_get("/cdn/" + name, {std::move(reply)});
  return server.url("/cdn/" + name);
}

nlohmann::json CurseforgeProxyFake::file_record(std::uint32_t file_id, const std::string& file_name,
                                                std::optional<std::string> download_url,
                                                const std::string& file_date) {
  nlohmann::json record = {{"id", file_id},         {"displayName", file_name},
                           {"fileName", file_name}, {"gameVersions", {"1.20.1"}},
                           {"fileDate", file_date}, {"gameId", 432}};
  // The key is present in both cases, as null when there is no link. Both branches are spelled as
  // json because the conditional needs one common type.
  record["downloadUrl"] = download_url ? nlohmann::json(*download_url) : nlohmann::json(nullptr);
  return record;
}

void CurseforgeProxyFake::publish_file(std::uint32_t project_id, std::uint32_t file_id,
                                       const std::string& file_name, const std::string& bytes,
                                       Link link, std::chrono::milliseconds delay) {
  const std::string url = host_file(std::to_string(file_id) + "/" + file_name, bytes, delay);
  const std::string path = curseforge_fake_mod_file_path(project_id, file_id);
  // With download_url_only the record carries a null link, so a client must ask the route below
  // for it.
  answer(path,
         {{"data", file_record(file_id, file_name,
                               link == Link::in_record ? std::optional(url) : std::nullopt)}});
  // The link is padded with a space on each side, so a client has to trim it before use.
  answer(path + "/download-url", {{"data", " " + url + " "}});
}

nlohmann::json CurseforgeProxyFake::mod_record(std::uint32_t id, const std::string& slug,
                                               const std::string& name, std::uint32_t class_id) {
  // A braced list made only of pairs that start with a string becomes an object, so the extra
  // braces at "authors" give an array holding one object.
  return {{"id", id},
          {"slug", slug},
          {"name", name},
          {"summary", name + " summary"},
          {"description", "<p>" + name + " <b>description</b></p>"},
          {"downloadCount", 4200},
          {"classId", class_id},
          {"authors", {{{"name", "author"}}}},
          {"logo", nullptr},
          {"links", nullptr},
          {"categories", nlohmann::json::array()},
          {"screenshots", nlohmann::json::array()}};
}

// Routes match the path without its query, so every search gets this same page whatever its
// filters. totalCount is the number of mods given, which tells a client that nothing follows.
void CurseforgeProxyFake::answer_search(const nlohmann::json& mods) {
  answer("/mods/search",
         {{"data", mods},
          {"pagination", {{"index", 0}, {"pageSize", 30}, {"totalCount", mods.size()}}}});
}

// The route is taken from the record's own id; at() throws if the record has none.
void CurseforgeProxyFake::answer_mod(const nlohmann::json& mod) {
  answer("/mods/" + std::to_string(mod.at("id").get<std::uint32_t>()), {{"data", mod}});
}

void CurseforgeProxyFake::answer_mod_files(std::uint32_t project_id, const nlohmann::json& files) {
  answer("/mods/" + std::to_string(project_id) + "/files", {{"data", files}});
}

void CurseforgeProxyFake::answer_categories(const nlohmann::json& categories) {
  answer("/categories", {{"data", categories}});
}

void CurseforgeProxyFake::answer_minecraft_versions(const std::vector<std::string>& versions) {
  // Starting from an array rather than a null value keeps "data" an empty list when no versions
  // are given.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& v : versions) list.push_back({{"versionString", v}});
  answer("/minecraft/version", {{"data", list}});
}

std::vector<RecordedRequest> CurseforgeProxyFake::proxy_requests() const {
  std::vector<RecordedRequest> found;
  // requests() returns a copy of the log, so its entries can be moved out without touching the
  // server's.
  for (auto& r : server.requests())
    if (r.path.starts_with(PROXY)) found.push_back(std::move(r));
  return found;
}

std::vector<std::string> CurseforgeProxyFake::proxy_targets() const {
  std::vector<std::string> targets;
  // The target keeps the query: "/integrations/curseforge/v1/mods/search?index=0" becomes
  // "/mods/search?index=0".
  for (const auto& r : proxy_requests())
    targets.push_back(r.target.substr(std::string_view(PROXY).size()));
  return targets;
}

std::vector<std::string> CurseforgeProxyFake::file_requests() const {
  std::vector<std::string> paths;
  for (const auto& r : server.requests())
    if (r.path.starts_with("/cdn/")) paths.push_back(r.path);
  return paths;
}

}  // namespace fakes
