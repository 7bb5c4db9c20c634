#pragma once
// A link inside a build, as the tree offers it and a walked folder exports it: the file it leads
// to, when that file lies inside the build. A link that leads out is never followed, so that no
// export carries a file from elsewhere on the disk that the build only points at.
#include <filesystem>
#include <optional>

namespace services::build_export {

struct LinkedFile {
  std::filesystem::path target;  // every link resolved
  bool inside = false;           // whether it lies in the build folder
};

// The regular file `link` leads to; none when it leads to anything else (a folder, nothing).
std::optional<LinkedFile> linked_file(const std::filesystem::path& root,
                                      const std::filesystem::path& link);

}  // namespace services::build_export
