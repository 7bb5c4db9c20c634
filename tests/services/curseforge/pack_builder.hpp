/*
 * Plain value builders that touch no disk and keep no state. Objects from manifest_file go into a
 * JSON array that manifest_of wraps into a whole manifest, while folder_entry and link_entry give
 * the special members that make_zip can pack beside ordinary files. progress_payload stands apart
 * and builds the JSON a test compares with an emitted event.
 */
#pragma once
// CurseForge modpack archives and event payloads for the tests.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "services/game/install/zip_builder.hpp"

namespace curseforge_test {

using install_test::make_zip;
using install_test::ZipEntry;

inline ZipEntry folder_entry(std::string name) { return {std::move(name), "", true, ""}; }
inline ZipEntry link_entry(std::string name, std::string target) {
  return {std::move(name), "", false, std::move(target)};
}

// The files value is stored as given, so callers pass a JSON array even for a single mod. The
// default loaders value is likewise an array holding one primary loader.
inline nlohmann::json manifest_of(const nlohmann::json& files, const std::string& name = "Fixture",
                                  const nlohmann::json& loaders = nlohmann::json::array(
                                      {{{"id", "forge-47.2.0"}, {"primary", true}}})) {
  return {{"minecraft", {{"version", "1.20.1"}, {"modLoaders", loaders}}},
          {"manifestType", "minecraftModpack"},
          {"name", name},
          {"files", files},
          {"overrides", "overrides"}};
}

inline nlohmann::json manifest_file(std::uint32_t project, std::uint32_t file,
                                    bool required = true) {
  return {{"projectID", project}, {"fileID", file}, {"required", required}};
}

// One "curseforge-install-progress" payload.
inline nlohmann::json progress_payload(const char* phase, nlohmann::json current,
                                       nlohmann::json total, nlohmann::json message) {
  // The last three fields are taken as JSON rather than numbers or text, so a test can also pass
  // null for them.
  return {{"phase", phase}, {"current", current}, {"total", total}, {"message", message}};
}

}  // namespace curseforge_test
