#pragma once
// The identity of a folder (device and inode, links followed), for walks that follow links and
// must not enter a folder twice on one path or walk into a tree they are writing.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace infra {

struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

// None when the path cannot be examined.
std::optional<FolderId> folder_id(const std::filesystem::path& path);

}  // namespace infra
