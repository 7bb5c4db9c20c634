#include "services/game/runtime/launch_prep/version_natives.hpp"

#include "infra/try.hpp"
#include "services/game/runtime/downloads/natives_jar.hpp"
#include "services/game/runtime/launch_prep/game_files.hpp"

namespace services::game::runtime::launch_prep {

std::expected<void, std::string> unpack_version_natives(const std::filesystem::path& jar,
                                                        const std::filesystem::path& natives_dir,
                                                        std::string_view version_id,
                                                        std::string_view library_name,
                                                        std::string_view artifact_path) {
  const auto folder =
      resolve_natives_extract_dir(natives_dir, version_id, library_name, artifact_path);
  return downloads::extract_natives_jar(jar, folder);
}

void extract_version_natives(const std::filesystem::path& jar,
                             const std::filesystem::path& natives_dir, std::string_view version_id,
                             std::string_view library_name, std::string_view artifact_path) {
  infra::ignore_failure(
      unpack_version_natives(jar, natives_dir, version_id, library_name, artifact_path));
}

}  // namespace services::game::runtime::launch_prep
