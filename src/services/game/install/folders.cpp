/*
 * Works out the folders an installation writes into and creates them, passing failures back as
 * text that begins with the caller's own wording.
 */
#include "services/game/install/folders.hpp"

#include <system_error>

#include "infra/try.hpp"
#include "services/game/settings/game_root.hpp"

namespace services::game::install {

namespace fs = std::filesystem;

std::expected<void, std::string> create_folders(const fs::path& folder, std::string_view failure) {
  std::error_code ec;
  // Folders that already exist are no error, so this can run before every installation.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(std::string(failure) + ec.message());
  return {};
}

std::expected<InstallFolders, std::string> ensure_install_folders(const FolderMessages& messages) {
  // All three paths are resolved before the first folder is made, so a failed lookup creates
  // nothing.
  auto root = TRY(services::game::settings::game_root_dir());
  auto libraries = TRY(services::game::settings::libraries_dir());
  auto versions = TRY(services::game::settings::versions_dir());
  TRY(create_folders(root, messages.game_root));
  TRY(create_folders(libraries, messages.libraries));
  TRY(create_folders(versions, messages.versions));
  return InstallFolders{root, libraries, versions};
}

}  // namespace services::game::install
