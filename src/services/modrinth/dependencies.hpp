#pragma once
// A Modrinth version with every version it requires, transitively, as the list of files to save:
// each version after the versions it requires, the requested one last.
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "infra/http.hpp"
#include "services/modrinth/types.hpp"

namespace services::modrinth::dependencies {

class DependencyResolver {
 public:
  // Borrows the client for the resolver's life; the texts are taken trimmed.
  DependencyResolver(const infra::http::Client& client, std::string game_version,
                     std::string loader);

  // Depth-first post-order from `root_id`; each version is expanded and added at most once.
  std::expected<void, std::string> collect(const std::string& root_id);
  std::vector<types::ModrinthDownloadTarget> finish() { return std::move(targets_); }

  // The version as the cache holds it (a version's answer may be large: it is not copied).
  std::expected<const types::ModrinthVersion*, std::string> fetch_version_cached(
      const std::string& id);
  std::expected<void, std::string> push_download_target(const types::ModrinthVersion& version);

 private:
  std::expected<std::string, std::string> version_of_project(const std::string& project_id);
  std::expected<std::string, std::string> dependency_version_id(
      const types::ModrinthDependency& dependency);

  const infra::http::Client& client_;
  std::string game_version_;
  std::string loader_;
  std::vector<types::ModrinthDownloadTarget> targets_;
  std::set<std::string, std::less<>> visited_;
  std::map<std::string, types::ModrinthVersion, std::less<>> cache_;
  std::set<std::string, std::less<>> urls_;
};

// Checks the arguments ("version_id не может быть пустым", "game_version не может быть пустым"),
// then resolves; the first failure ends it and nothing partial is answered.
std::expected<std::vector<types::ModrinthDownloadTarget>, std::string>
collect_modrinth_required_downloads(const infra::http::Client& client, std::string_view version_id,
                                    std::string_view game_version, std::string_view loader);

}  // namespace services::modrinth::dependencies
