#include "services/modrinth/download/file_path.hpp"

#include "infra/text.hpp"

namespace services::modrinth::download {

std::string resolve_file_path(std::string_view argument) {
  std::string_view path = infra::text::trim(argument);
  if (path.starts_with("file://")) path.remove_prefix(7);
  return std::string(path);
}

}  // namespace services::modrinth::download
