#include "services/game/install/folders.hpp"

#include <system_error>

#include "services/game/settings/game_root.hpp"

namespace services::game::install {

namespace fs = std::filesystem;

std::expected<void, std::string> create_folders(const fs::path& folder, std::string_view failure) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(std::string(failure) + ec.message());
  return {};
}

std::expected<InstallFolders, std::string> ensure_install_folders(const FolderMessages& messages) {
  auto root = services::game::settings::game_root_dir();
  if (!root) return std::unexpected(root.error());
  auto libraries = services::game::settings::libraries_dir();
  if (!libraries) return std::unexpected(libraries.error());
  auto versions = services::game::settings::versions_dir();
  if (!versions) return std::unexpected(versions.error());
  if (auto made = create_folders(*root, messages.game_root); !made)
    return std::unexpected(made.error());
  if (auto made = create_folders(*libraries, messages.libraries); !made)
    return std::unexpected(made.error());
  if (auto made = create_folders(*versions, messages.versions); !made)
    return std::unexpected(made.error());
  return InstallFolders{*root, *libraries, *versions};
}

}  // namespace services::game::install
