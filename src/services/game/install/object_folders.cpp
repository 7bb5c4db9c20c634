#include "services/game/install/object_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "infra/temp_file.hpp"

namespace services::game::install {

ObjectFolders::ObjectFolders(const std::filesystem::path& objects)
    : objects_(objects),
      objects_descriptor_(::open(objects.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
      objects_missing_(!objects_descriptor_ && errno == ENOENT) {}

bool ObjectFolders::present(const std::string& relative) const {
  // Nothing lies in a folder that is not there (a first installation, looked at ahead).
  if (objects_missing_) return false;
  struct stat status {};
  // Without the descriptor (none left) the whole path is looked up.
  if (!objects_descriptor_) return ::lstat((objects_ / relative).c_str(), &status) == 0;
  return ::fstatat(objects_descriptor_.get(), relative.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

ObjectFolders::Prepared ObjectFolders::prepare(std::string_view prefix) {
  const auto [it, fresh] = prepared_.try_emplace(std::string(prefix));
  Folder& entry = it->second;
  if (fresh) {
    const std::filesystem::path folder = objects_ / prefix;
    if (::mkdir(folder.c_str(), 0777) == 0) {
      entry.swept = true;
    } else if (errno == EEXIST) {
      infra::remove_stale_temp_files_in(folder);
      entry.swept = true;
    }
    // Out of descriptors, the downloads still work by path.
    if (entry.swept)
      entry.descriptor = infra::UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return {entry.swept, entry.descriptor.get()};
}

}  // namespace services::game::install
