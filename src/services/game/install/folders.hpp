#pragma once
// The game root, libraries and versions folders an installation writes into, created in this
// order. Each installation words its own failure messages.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace services::game::install {

struct InstallFolders {
  std::filesystem::path game_root;
  std::filesystem::path libraries;
  std::filesystem::path versions;
};

struct FolderMessages {
  std::string_view game_root;  // each followed by the system error's text
  std::string_view libraries;
  std::string_view versions;
};

std::expected<InstallFolders, std::string> ensure_install_folders(const FolderMessages& messages);

// Creates the folder with its missing parents; the error is `failure` + the system's text.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder,
                                                std::string_view failure);

}  // namespace services::game::install
