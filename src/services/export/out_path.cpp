/*
 * Picks the archive's destination: a given path wins, then Downloads, then the Desktop, and the
 * folder cases get a generated file name.
 */
#include "services/export/out_path.hpp"

#include "platform/folders.hpp"

namespace services::build_export {

std::string default_archive_name(ArchiveFormat format, std::string_view build_id,
                                 const std::optional<models::profile::InstanceConfig>& config) {
  std::string name = config ? config->name : std::string(build_id);
  // Replaced one for one, so the length stays: "A: B" with build id "x1" as a ZIP gives "A_
  // B-x1.zip".
  for (char& c : name)
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  return name + "-" + std::string(build_id) + "." + std::string(format_name(format));
}

std::expected<std::filesystem::path, std::string> get_out_path(
    ArchiveFormat format, const std::optional<std::string>& out_path, std::string_view build_id,
    const std::optional<models::profile::InstanceConfig>& config) {
  if (out_path) return std::filesystem::path(*out_path);
  auto folder = platform::download_dir();
  if (!folder) folder = platform::desktop_dir();
  if (!folder) return std::unexpected("No download/desktop dir");
  return *folder / default_archive_name(format, build_id, config);
}

}  // namespace services::build_export
