/*
 * Plays the Modrinth API and its file downloads on one loopback server, which the environment
 * variable names while the object lives. Projects, versions, tags and files are fixed answers
 * registered per path, while searches and the two hash lookups are worked out from each request.
 * The static builders make JSON for the registering methods, and publish joins hosting a file with
 * registering its version. The lookup maps are shared by the test and the server's handlers, so
 * they are touched under lookups_mutex_. The request lists are read back from what the server
 * recorded.
 */
#include "fakes/modrinth_fake.hpp"

#include <cstdlib>
#include <span>

#include "infra/sha1.hpp"

namespace fakes {

ModrinthFake::ModrinthFake() {
  setenv("QUARNEL_MODRINTH_API_URL", server.base_url().c_str(), 1);
  // The map is read when a request comes, so a file made known after construction is still found.
  server.on("POST", "/v2/version_files", [this](const RecordedRequest& request) {
    return Reply::ok(answer_lookup(known_files_, request).dump());
  });
  server.on("POST", "/v2/version_files/update", [this](const RecordedRequest& request) {
    return Reply::ok(answer_lookup(updates_, request).dump());
  });
}
ModrinthFake::~ModrinthFake() { unsetenv("QUARNEL_MODRINTH_API_URL"); }

namespace {

// The page reads the API itself, from the window's own origin.
Reply page_json(const nlohmann::json& body) {
  // Without this header a browser would keep a page of another origin from reading the answer.
  Reply reply = Reply::ok(body.dump()).with_header("Access-Control-Allow-Origin", "*");
  reply.content_type = "application/json";
  return reply;
}

}  // namespace

std::string sha1_hex(const std::string& bytes) {
  infra::sha1::Hasher hasher;
  hasher.update(std::span<const char>(bytes.data(), bytes.size()));
  return hasher.finish_hex();
}

std::string ModrinthFake::host_file(const std::string& name, const std::string& bytes) {
  server.on_get("/files/" + name, {Reply::ok(bytes)});
  return server.url("/files/" + name);
}

// The version needs a string "id", which becomes the path; at() throws without one.
void ModrinthFake::add_version(const nlohmann::json& version) {
  server.on_get("/v2/version/" + version.at("id").get<std::string>(),
                {Reply::ok(version.dump()).with_header("Content-Type", "application/json")});
}

void ModrinthFake::add_project_versions(const std::string& project_id,
                                        const nlohmann::json& versions) {
  server.on_get("/v2/project/" + project_id + "/version", {page_json(versions)});
}

namespace {

// Turns "+" into a space and "%22" into a quote. A percent sign with fewer than two characters
// after it is copied as it stands; two that do not start a hex number make stoi throw.
std::string form_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

void ModrinthFake::answer_search(std::map<std::string, nlohmann::json> hits_by_type,
                                 std::string failing_text, std::size_t total_hits) {
  server.on(
      "GET", "/v2/search",
      [hits_by_type = std::move(hits_by_type), failing_text = std::move(failing_text),
       total_hits](const RecordedRequest& request) {
        // The whole query is decoded at once, which is enough for the substring checks below:
        // "%22project_type%3Amod%22" becomes "project_type:mod" in its quotes.
        const std::string query = form_decoded(request.query);
        // Matches the start of the search text: "foo" also fails a search for "foobar". The empty
        // check comes first because a bare "query=" would match every text search.
        if (!failing_text.empty() && query.find("query=" + failing_text) != std::string::npos)
          return Reply::status_only(500, "down").with_header("Access-Control-Allow-Origin", "*");
        nlohmann::json hits = nlohmann::json::array();
        // The quotes belong to the match, so "mod" does not answer for "modpack". When a query
        // names several types, the last in the map's order wins; when it names none of them, the
        // hits stay empty.
        for (const auto& [type, list] : hits_by_type)
          if (query.find("\"project_type:" + type + "\"") != std::string::npos) hits = list;
        // A total of 0 means the number of hits given. With two hits, 0 answers 2 and 50 answers
        // 50, which lets a test claim more results than one answer carries.
        return page_json({{"hits", hits}, {"total_hits", total_hits ? total_hits : hits.size()}});
      });
}

void ModrinthFake::add_project(const nlohmann::json& project) {
  server.on_get("/v2/project/" + project.at("id").get<std::string>(), {page_json(project)});
}

void ModrinthFake::answer_tags(const nlohmann::json& categories,
                               const nlohmann::json& game_versions) {
  server.on_get("/v2/tag/category", {page_json(categories)});
  server.on_get("/v2/tag/game_version", {page_json(game_versions)});
}

nlohmann::json ModrinthFake::search_hit(const std::string& id, const std::string& title,
                                        const std::string& project_type) {
  return {{"project_id", id},
          {"slug", id},
          {"title", title},
          {"description", title + "!"},
          {"icon_url", nullptr},
          {"downloads", 1000},
          {"follows", 10},
          {"author", "dev"},
          {"project_type", project_type}};
}

nlohmann::json ModrinthFake::project(const std::string& id, const std::string& title,
                                     const std::string& project_type, const std::string& body) {
  return {{"id", id},
          {"slug", id},
          {"title", title},
          {"description", title + "!"},
          {"body", body},
          {"icon_url", nullptr},
          {"downloads", 1000},
          {"followers", 10},
          {"project_type", project_type},
          {"categories", {"utility"}},
          {"gallery", nlohmann::json::array()}};
}

// Hosts the bytes first, because the version must carry their URL, then registers the version by
// its id. The project's version list and the hash lookups do not learn of it; pass the returned
// JSON to add_project_versions, know_file or offer_update for that. The sha1 is computed from the
// bytes, but the sha512 is plain text that matches no file.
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

// The path is compared whole, so update lookups are left out. Each inner list is one request, in
// the order recorded; a body without a "hashes" list throws.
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

// The key must be written as the launcher sends it, such as the result of sha1_hex; a second call
// for the same hash replaces the version.
void ModrinthFake::know_file(const std::string& sha1, const nlohmann::json& version) {
  std::lock_guard lock(lookups_mutex_);
  known_files_[sha1] = version;
}

void ModrinthFake::offer_update(const std::string& sha1, const nlohmann::json& latest) {
  std::lock_guard lock(lookups_mutex_);
  updates_[sha1] = latest;
}

// Answers an object keyed by hash, leaving out unknown ones: asked for "aa" and "bb" with only
// "aa" known, it holds "aa" alone. The caller chooses the map, so both lookups share this code and
// its lock.
nlohmann::json ModrinthFake::answer_lookup(const std::map<std::string, nlohmann::json>& known,
                                           const RecordedRequest& request) const {
  // Parsing without exceptions makes a malformed body a discarded value, which is no object and so
  // gets the empty answer.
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

// A file fetched twice is listed twice, so a test can count downloads.
std::vector<std::string> ModrinthFake::file_requests() const {
  std::vector<std::string> paths;
  for (const auto& r : server.requests())
    if (r.path.starts_with("/files/")) paths.push_back(r.path);
  return paths;
}

// Takes in the POST lookups as well as the reads, but no file downloads, which lie outside "/v2/".
std::vector<RecordedRequest> ModrinthFake::api_requests() const {
  std::vector<RecordedRequest> found;
  for (const auto& r : server.requests())
    if (r.path.starts_with("/v2/")) found.push_back(r);
  return found;
}

}  // namespace fakes
