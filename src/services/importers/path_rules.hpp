#pragma once
// The per-kind rules that turn a folder the user picked into the other launcher's root folder
// and its instances folder, each with the user-facing message for an unsuitable folder.
#include <expected>
#include <filesystem>
#include <string>

#include "services/importers/types.hpp"

namespace services::importers {

struct LauncherFolders {
  std::filesystem::path root;
  std::filesystem::path instances;
};

using FoldersOrMessage = std::expected<LauncherFolders, std::string>;

// For multi_m_c and prism_launcher: the instances folder itself, or a root whose config file
// names it (InstanceDir).
FoldersOrMessage normalize_multimc_like_path(ExternalLauncherType kind,
                                             const std::filesystem::path& path);
FoldersOrMessage normalize_atlauncher_path(const std::filesystem::path& path);
FoldersOrMessage normalize_gdlauncher_path(const std::filesystem::path& path);
FoldersOrMessage normalize_curseforge_path(const std::filesystem::path& path);

// The launcher root for a folder that is either the root or its "instances" folder (any ASCII
// case); an instances folder at the top of the disk has no root.
std::expected<std::filesystem::path, std::string> root_above_instances(
    const std::filesystem::path& path);

}  // namespace services::importers
