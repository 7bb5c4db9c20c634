/*
 * Lists an instance folder as nested nodes with sizes. list_build_files finds the folder, has
 * scan_dir build the tree depth first and then drops the launcher's entries from the top level.
 * scan_dir calls itself for real subfolders, so a node is complete, children and size included,
 * before it joins its parent's list.
 */
#include "services/export/file_tree.hpp"

#include <algorithm>
#include <system_error>

#include "infra/fs_query.hpp"
#include "infra/text.hpp"
#include "infra/try.hpp"
#include "infra/utf8.hpp"
#include "services/export/build_links.hpp"
#include "services/export/never_exported.hpp"
#include "services/export/rel_path.hpp"
#include "services/game/arguments/dump.hpp"
#include "services/game/profiles/config_file.hpp"

namespace services::build_export {

namespace fs = std::filesystem;

std::expected<std::vector<FileNode>, std::string> scan_dir(const fs::path& root,
                                                           const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected(ec.message());
  std::vector<FileNode> nodes;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::unexpected(ec.message());
    const fs::path& full = it->path();
    std::error_code status_ec;
    // The link itself is examined, so a link to a folder is not entered and a loop of links cannot
    // trap the recursion.
    const fs::file_status status = fs::symlink_status(full, status_ec);
    if (status_ec) continue;
    FileNode node;
    node.name = infra::utf8::to_lossy(full.filename().native());
    const auto linked = fs::is_symlink(status) ? linked_file(root, full) : std::nullopt;
    if (fs::is_regular_file(status) || (linked && linked->inside)) {
      if (is_never_exported(full)) continue;
      std::error_code size_ec;
      // For a link this is the size of the file it leads to.
      const auto size = fs::file_size(full, size_ec);
      if (size_ec) continue;
      node.size = size;
    } else if (fs::is_directory(status)) {
      auto children = TRY(scan_dir(root, full));
      node.is_dir = true;
      // A folder's size is the sum of its listed children, so files left out do not count:
      // children of 10 and 30 bytes give 40.
      for (const FileNode& child : children) node.size += child.size;
      node.children = std::move(children);
    } else {
      continue;
    }
    node.path = TRY(to_rel_slash(root, full));
    nodes.push_back(std::move(node));
  }
  // A failed increment turns the iterator into the end one, so the loop stops without reaching its
  // own check; the error is caught here.
  if (ec) return std::unexpected(ec.message());
  // Each lower-case key is computed once, not at every comparison. The stable sort keeps names
  // that differ only in case in the order the directory gave them.
  std::vector<std::pair<std::string, FileNode>> keyed;
  keyed.reserve(nodes.size());
  for (FileNode& node : nodes)
    keyed.emplace_back(infra::text::unicode_lower(node.name), std::move(node));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  nodes.clear();
  for (auto& [key, node] : keyed) nodes.push_back(std::move(node));
  return nodes;
}

std::expected<fs::path, std::string> existing_build_folder(std::string_view build_id) {
  const auto dir = TRY(game::profiles::find_instance_dir(build_id));
  if (!dir || !infra::fs_query::exists(*dir)) return std::unexpected("Папка не найдена");
  return *dir;
}

const std::vector<std::string_view> LAUNCHER_OWN_ENTRIES = {"config.json",
                                                            "config.json.bak",
                                                            "settings.json",
                                                            "settings.json.bak",
                                                            game::arguments::LAUNCH_DUMP_FILE_NAME,
                                                            ".launcher",
                                                            ".fabric",
                                                            ".quilt"};

std::expected<std::vector<FileNode>, std::string> list_build_files(std::string_view build_id) {
  const fs::path dir = TRY(existing_build_folder(build_id));
  auto nodes = TRY(scan_dir(dir, dir));
  // Names are compared exactly and at the top level only, so mods/config.json stays in the tree.
  std::erase_if(nodes, [](const FileNode& node) {
    return std::find(LAUNCHER_OWN_ENTRIES.begin(), LAUNCHER_OWN_ENTRIES.end(), node.name) !=
           LAUNCHER_OWN_ENTRIES.end();
  });
  return nodes;
}

}  // namespace services::build_export
