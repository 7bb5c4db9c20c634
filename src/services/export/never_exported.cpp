/*
 * Judges a file by its last path component alone, in the platform's native characters.
 */
#include "services/export/never_exported.hpp"

#include "infra/temp_file.hpp"

namespace services::build_export {

bool is_never_exported(const std::filesystem::path& file) {
  return infra::is_temporary_file_name(file.filename().native());
}

}  // namespace services::build_export
