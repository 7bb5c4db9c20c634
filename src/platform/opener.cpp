/*
 * Starts xdg-open through posix_spawnp and leaves a detached thread to collect its exit status.
 * That status is dropped, so success means only that the program was started, not that it showed
 * the target.
 */
#include "platform/opener.hpp"

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {
namespace {

class XdgOpener final : public Opener {
 public:
  std::expected<void, std::string> open(const std::filesystem::path& target) override {
    std::string program = "xdg-open";
    std::string arg = target.string();
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawnp returns the error number itself, so the text comes from rc and not from errno.
    if (rc != 0) return std::unexpected(std::system_category().message(rc));
    // Not waited for by the caller; a detached reaper keeps the exited child from lingering.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return {};
  }
};

}  // namespace

Opener& system_opener() {
  static XdgOpener opener;
  return opener;
}

}  // namespace platform
