#pragma once
// A file whose opening does not end until the test lets it, as on a disk that stopped answering:
// the test holds a lease of the file, and an open of it waits until the lease is given up (or
// until the system breaks it, 45 s on by default). Released, the opener goes on and finds the
// file's bytes as they were.
#include <chrono>
#include <filesystem>

namespace fakes {

class StalledFile {
 public:
  explicit StalledFile(std::filesystem::path path);
  ~StalledFile();  // releases
  StalledFile(const StalledFile&) = delete;
  StalledFile& operator=(const StalledFile&) = delete;

  // Waits until an opener waits on the file; false when none came within `limit`.
  bool wait_for_reader(std::chrono::milliseconds limit);
  // The opener goes on.
  void release();

 private:
  std::filesystem::path path_;
  int holder_ = -1;
};

}  // namespace fakes
