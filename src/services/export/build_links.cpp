/*
 * Resolves a link completely and tells whether the file it reaches lies under the resolved build
 * folder.
 */
#include "services/export/build_links.hpp"

#include <algorithm>
#include <system_error>

namespace services::build_export {

namespace fs = std::filesystem;

std::optional<LinkedFile> linked_file(const fs::path& root, const fs::path& link) {
  std::error_code ec;
  fs::path target = fs::canonical(link, ec);
  if (ec || !fs::is_regular_file(target, ec)) return std::nullopt;
  const fs::path build = fs::canonical(root, ec);
  // Whole path components are compared, so /a/build2 does not count as inside /a/build.
  const bool inside =
      !ec &&
      std::mismatch(build.begin(), build.end(), target.begin(), target.end()).first == build.end();
  return LinkedFile{std::move(target), inside};
}

}  // namespace services::build_export
