#pragma once
// The launch classpath: library jars in version order without duplicates, the later of two
// libraries with one group and artifact taking the earlier one's place (for LWJGL the higher
// version wins), then the client jar.
#include <expected>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/game/version_types/version_detail.hpp"

namespace services::game::runtime::launch_prep {

class ClasspathBuilder {
 public:
  // Appended unless an entry with the same key is already placed.
  void place_key_only(const std::filesystem::path& entry);
  // Placed by the library's group and artifact (see the .cpp for the rule).
  void place_library(std::string_view name, const std::filesystem::path& entry);

  const std::vector<std::filesystem::path>& entries() const { return entries_; }

 private:
  std::vector<std::filesystem::path> entries_;
  std::set<std::string> keys_;
  std::map<std::string, std::size_t> position_by_ga_;
  std::map<std::string, std::string> version_by_ga_;
};

// The path's text with "\" as "/"; empty for a path that is not UTF-8.
std::string classpath_key(const std::filesystem::path& entry);

// The classpath of the merged description: applying libraries with an artifact (native jars
// only for releases numbered 26 and up), then the client jar when the version has an asset
// index or the jar exists.
std::expected<ClasspathBuilder, std::string> build_launch_classpath(
    const version_types::VersionDetail& detail, const std::filesystem::path& libraries_dir,
    std::string_view base_id, const std::filesystem::path& client_jar);

// The entries' texts joined with ":" (an entry that is not UTF-8 gives empty text).
std::string classpath_text(const std::vector<std::filesystem::path>& entries);

}  // namespace services::game::runtime::launch_prep
