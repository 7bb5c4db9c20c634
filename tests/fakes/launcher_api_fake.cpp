/*
 * Stands in for several web services with one loopback server, to which environment variables
 * point the launcher. The two CurseForge routes compute their answers from maps that the test
 * fills, at any time, through `curseforge_match` and `curseforge_mod`; one mutex guards both maps.
 * Requests can be read back afterwards with `bodies`.
 */
#include "fakes/launcher_api_fake.hpp"

#include <cstdlib>
#include <sstream>

namespace fakes {
namespace {

// Must name each variable the constructor sets, since the destructor clears just these.
constexpr const char* VARIABLES[] = {"PLATFORM_API_BASE_URL",      "QUARNEL_ELY_AUTH_URL",
                                     "QUARNEL_ELY_ACCOUNT_URL",    "QUARNEL_AUTHLIB_META_URL",
                                     "QUARNEL_AUTHLIB_MIRROR_URL", "QUARNEL_GITHUB_API_URL"};

}  // namespace

LauncherApiFake::LauncherApiFake() {
  setenv("PLATFORM_API_BASE_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_ELY_AUTH_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_ELY_ACCOUNT_URL", server.base_url().c_str(), 1);
  setenv("QUARNEL_AUTHLIB_META_URL", server.url("/meta").c_str(), 1);
  setenv("QUARNEL_AUTHLIB_MIRROR_URL", server.url("/mirror").c_str(), 1);
  setenv("QUARNEL_GITHUB_API_URL", server.url("/github").c_str(), 1);
  server.on("POST", CF_FINGERPRINTS_PATH, [this](const RecordedRequest& request) {
    // Parsing without exceptions yields a discarded value for bad JSON, which is no object, so the
    // answer is an empty match list.
    const auto body = nlohmann::json::parse(request.body, nullptr, false);
    nlohmann::json matches = nlohmann::json::array();
    std::lock_guard lock(curseforge_mutex_);
    if (body.is_object() && body.contains("fingerprints"))
      for (const auto& fingerprint : body["fingerprints"]) {
        if (!fingerprint.is_number_integer()) continue;
        // Keys are signed 32-bit: a fingerprint sent as 4294967295 is looked up as -1.
        const auto found = cf_matches_.find(fingerprint.get<std::int32_t>());
        if (found != cf_matches_.end()) matches.push_back(found->second);
      }
    return Reply::ok(nlohmann::json{{"data", {{"exactMatches", matches}}}}.dump());
  });
  server.on("GET", CF_MODS_PATH, [this](const RecordedRequest& request) {
    nlohmann::json briefs = nlohmann::json::array();
    const std::string prefix = "modIds=";
    // The query must begin with "modIds=", else no id is read. "modIds=12,34" looks up 12 and 34,
    // and ids without an entry are left out of the answer.
    std::istringstream ids(request.query.starts_with(prefix) ? request.query.substr(prefix.size())
                                                             : "");
    std::lock_guard lock(curseforge_mutex_);
    for (std::string id; std::getline(ids, id, ',');) {
      const auto found = cf_mods_.find(static_cast<std::uint32_t>(std::stoul(id)));
      if (found != cf_mods_.end()) briefs.push_back(found->second);
    }
    return Reply::ok(nlohmann::json{{"data", briefs}}.dump());
  });
}

void LauncherApiFake::curseforge_match(std::int32_t fingerprint, const nlohmann::json& match) {
  std::lock_guard lock(curseforge_mutex_);
  cf_matches_[fingerprint] = match;
}

void LauncherApiFake::curseforge_mod(const nlohmann::json& brief) {
  std::lock_guard lock(curseforge_mutex_);
  // `at` throws when the brief has no "id"; a second brief with the same id replaces the first.
  cf_mods_[brief.at("id").get<std::uint32_t>()] = brief;
}

LauncherApiFake::~LauncherApiFake() {
  for (const char* name : VARIABLES) unsetenv(name);
}

Reply LauncherApiFake::token_reply(const std::string& access, const std::string& refresh) {
  nlohmann::json body = {{"access_token", access}, {"token_type", "Bearer"}, {"expires_in", 3600}};
  // An empty `refresh` leaves the key out altogether instead of sending an empty string.
  if (!refresh.empty()) body["refresh_token"] = refresh;
  return Reply::ok(body.dump());
}

std::vector<std::string> LauncherApiFake::bodies(const std::string& path) const {
  std::vector<std::string> out;
  for (const auto& request : server.requests())
    if (request.path == path) out.push_back(request.body);
  return out;
}

}  // namespace fakes
