#pragma once
// The two-letter folders of the asset objects, each made once before its first download: a
// folder made now holds no leftovers, and one that was there is swept of killed attempts'
// temporary files once for all its objects, not once per object.
#include <filesystem>
#include <string>
#include <unordered_map>

namespace services::game::install {

class ObjectFolders {
 public:
  // Whether the folder now exists and holds no dead temporary file, so a download into it needs
  // neither. A folder that cannot be made answers false: the download makes it and reports.
  bool prepare(const std::filesystem::path& folder);

 private:
  std::unordered_map<std::string, bool> prepared_;
};

}  // namespace services::game::install
