#pragma once
// CurseForge modpack archives for the tests: real ZIPs written with libarchive, with the odd
// entries packs carry (backslashes, climbing names, links, folders).
#include <archive.h>
#include <archive_entry.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace curseforge_test {

struct PackEntry {
  enum class Type { file, folder, link };
  std::string name;
  std::string content;  // the link's target for a link
  Type type = Type::file;
};

inline std::string make_pack(const std::vector<PackEntry>& entries) {
  std::string bytes;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open(
      a, &bytes, nullptr,
      [](archive*, void* out, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    switch (e.type) {
      case PackEntry::Type::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case PackEntry::Type::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case PackEntry::Type::link:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
    }
    archive_write_header(a, entry);
    if (e.type == PackEntry::Type::file && !e.content.empty())
      archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

inline nlohmann::json manifest_of(const nlohmann::json& files, const std::string& name = "Fixture",
                                  const nlohmann::json& loaders = nlohmann::json::array(
                                      {{{"id", "forge-47.2.0"}, {"primary", true}}})) {
  return {{"minecraft", {{"version", "1.20.1"}, {"modLoaders", loaders}}},
          {"manifestType", "minecraftModpack"},
          {"name", name},
          {"files", files},
          {"overrides", "overrides"}};
}

inline nlohmann::json manifest_file(std::uint32_t project, std::uint32_t file, bool required = true) {
  return {{"projectID", project}, {"fileID", file}, {"required", required}};
}

}  // namespace curseforge_test
