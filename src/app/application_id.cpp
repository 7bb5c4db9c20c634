/*
 * Appends the identifier to the platform's configuration folder as one path component, without
 * checking that the result exists.
 */
#include "app/application_id.hpp"

#include <string>

#include "platform/folders.hpp"

namespace app::application_id {

std::optional<std::filesystem::path> config_folder() {
  auto base = platform::config_dir();
  if (!base) return std::nullopt;
  return *base / std::string(identifier);
}

}  // namespace app::application_id
