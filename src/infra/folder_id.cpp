/*
 * Identifies a path by the device and inode stat reports, so a link and its folder compare equal.
 */
#include "infra/folder_id.hpp"

#include <sys/stat.h>

namespace infra {

std::optional<FolderId> folder_id(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

}  // namespace infra
