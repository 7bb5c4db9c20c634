#pragma once
// The two-letter folders of the asset objects, each made once before its first download: a
// folder made now holds no leftovers, and one that was there is swept of killed attempts'
// temporary files once for all its objects, not once per object. Each is then held open, so a
// download makes and renames its file by name in it rather than through the whole path.
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "infra/unique_fd.hpp"

namespace services::game::install {

class ObjectFolders {
 public:
  explicit ObjectFolders(const std::filesystem::path& objects);

  // Whether objects/`relative` exists (any kind of file, a link not followed). Looked up from
  // the open objects folder: two names to resolve for each of thousands of objects, not the
  // dozen of the whole path.
  bool present(const std::string& relative) const;

  struct Prepared {
    // The folder now exists and holds no dead temporary file, so a download into it needs
    // neither. A folder that cannot be made answers false: the download makes it and reports.
    bool swept = false;
    // Open while this object lives, or -1 (the download then goes by the whole path).
    int descriptor = -1;
  };
  // The folder objects/`prefix`.
  Prepared prepare(std::string_view prefix);

 private:
  struct Folder {
    bool swept = false;
    infra::UniqueFd descriptor;
  };
  std::filesystem::path objects_;
  infra::UniqueFd objects_descriptor_;
  bool objects_missing_;
  std::unordered_map<std::string, Folder> prepared_;
};

}  // namespace services::game::install
