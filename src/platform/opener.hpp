#pragma once
// Showing a folder or file in the desktop's own application (the file manager for a folder).
// The opener program is started and not waited for.
#include <expected>
#include <filesystem>
#include <string>

namespace platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Starts the opener for `target`; fails with the system's text when it cannot be started.
  virtual std::expected<void, std::string> open(const std::filesystem::path& target) = 0;
};

// The desktop's opener: on Linux "xdg-open" from the search path, started directly (no
// shell), with the path as its only argument, so no path can turn into a command.
Opener& system_opener();

}  // namespace platform
