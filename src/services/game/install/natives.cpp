/*
 * Resolves an extraction folder from the version, the library and the artifact path, then unpacks
 * the native jar into it; the extraction's result is dropped, so the calling installation goes on
 * either way.
 */
#include "services/game/install/natives.hpp"

#include "services/game/runtime/downloads/natives_jar.hpp"
#include "services/game/runtime/launch_prep/game_files.hpp"

namespace services::game::install {

void extract_version_natives(const std::filesystem::path& jar,
                             const std::filesystem::path& natives_dir, std::string_view version_id,
                             std::string_view library_name, std::string_view artifact_path) {
  const auto folder = runtime::launch_prep::resolve_natives_extract_dir(
      natives_dir, version_id, library_name, artifact_path);
  (void)runtime::downloads::extract_natives_jar(jar, folder);
}

}  // namespace services::game::install
