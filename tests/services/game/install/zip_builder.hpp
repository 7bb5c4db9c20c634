#pragma once
// Real ZIP archives for the install tests, written with libarchive.
#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

namespace install_test {

struct ZipEntry {
  std::string name;  // a name ending with "/" is a folder entry
  std::string content;
  bool folder = false;        // a folder entry whatever its name ends with
  std::string link_target{};  // not empty: a symbolic link to this target
};

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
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
    const bool folder = e.folder || e.name.ends_with('/');
    const bool link = !e.link_target.empty();
    archive_entry_set_filetype(entry, link ? AE_IFLNK : folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, link ? 0777 : folder ? 0755 : 0644);
    if (link)
      archive_entry_set_symlink(entry, e.link_target.c_str());
    else
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    archive_write_header(a, entry);
    if (!link && !e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

}  // namespace install_test
