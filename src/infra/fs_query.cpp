/*
 * Looks paths up through the error_code overloads of std::filesystem, so a failed lookup turns
 * into false instead of an exception.
 */
#include "infra/fs_query.hpp"

#include <system_error>

namespace infra::fs_query {

namespace fs = std::filesystem;

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool is_executable_file(const fs::path& path) {
  constexpr fs::perms any_exec =
      fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // One of the three bits is enough: mode 0644 gives no, 0744 yes.
  return !ec && fs::is_regular_file(status) && (status.permissions() & any_exec) != fs::perms::none;
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool exists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // fs::exists counts a status of unknown type as present, so ec is checked too.
  return !ec && fs::exists(status);
}

bool anything_at(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace infra::fs_query
