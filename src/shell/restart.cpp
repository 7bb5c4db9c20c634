#include "shell/restart.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

#include "env/overlay.hpp"
#include "platform/process_end.hpp"

namespace shell {

void wait_for_replaced_program() {
  // From the process only: the program that restarted this one set it, a .env file never may.
  const auto value = env::get_from_process(RESTART_OF_VARIABLE);
  if (!value) return;
  const std::string text = *value;
  ::unsetenv(RESTART_OF_VARIABLE);
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || pid <= 0) return;
  platform::wait_for_process_end(static_cast<pid_t>(pid), std::chrono::seconds(10));
}

}  // namespace shell
