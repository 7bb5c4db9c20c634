#pragma once
// A named pipe where a regular file is expected: with nothing written to it, or with `held`
// bytes waiting in it from a writer that keeps it open, so that a reader that waits on it waits
// for ever. After a generous bound every reader that waits is let go (a writer comes and goes,
// the held writer closes), so that such a reader fails its test instead of hanging it.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace fakes {

class GuardedPipe {
 public:
  explicit GuardedPipe(std::filesystem::path path, const std::string& held = {});
  ~GuardedPipe();
  GuardedPipe(const GuardedPipe&) = delete;
  GuardedPipe& operator=(const GuardedPipe&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int feeder_ = -1;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread guard_;
};

}  // namespace fakes
