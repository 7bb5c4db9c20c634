#include "services/game/install/object_folders.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "infra/temp_file.hpp"

namespace services::game::install {

bool ObjectFolders::prepare(const std::filesystem::path& folder) {
  const auto [it, fresh] = prepared_.try_emplace(folder.native(), false);
  if (!fresh) return it->second;
  if (::mkdir(folder.c_str(), 0777) == 0) {
    it->second = true;
  } else if (errno == EEXIST) {
    infra::remove_stale_temp_files_in(folder);
    it->second = true;
  }
  return it->second;
}

}  // namespace services::game::install
