#pragma once
// One required file of a modpack: its link and name from the API proxy, then the jar itself.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace services::curseforge::installer {

struct ResolvedMod {
  std::string url;
  std::string file_name;  // "fileName" of the file record as sent; may be empty
};

struct ResolveFailure {
  std::string message;
  // The record's "fileName" when the record had been read.
  std::optional<std::string> file_name;
};

// The record's "downloadUrl" when it is not blank (used as sent), else the trimmed link of
// "/download-url".
std::expected<ResolvedMod, ResolveFailure> resolve_mod_download(std::uint32_t project_id,
                                                                std::uint32_t file_id);

// The saved name of a mod: the last component of its file name, "mod.jar" when there is none
// or it is not UTF-8.
std::string saved_mod_name(const std::string& file_name);

// Streams `url` to `target` through a temporary file, so two downloads to one name leave one of
// them whole; refused past the bound of a content file.
std::expected<void, std::string> download_mod_jar(const std::string& url,
                                                  const std::filesystem::path& target);

}  // namespace services::curseforge::installer
