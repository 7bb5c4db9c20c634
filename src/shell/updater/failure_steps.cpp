/*
 * Recognises a full disk or quota by searching a message for the system's text of either error.
 */
#include "shell/updater/failure_steps.hpp"

#include <cerrno>

#include "infra/temp_file.hpp"

namespace shell::updater {

bool tells_disk_full(std::string_view message) {
  for (const int error : {ENOSPC, EDQUOT})
    if (message.find(infra::system_text(error)) != std::string_view::npos) return true;
  return false;
}

}  // namespace shell::updater
