#pragma once
// A file whose reads do not end until the test lets them, as on a disk that stopped answering:
// the file is replaced by a named pipe, in which a reader blocks. Released, the reader gets the
// file's former bytes whole, and the file is an ordinary one again.
#include <chrono>
#include <filesystem>
#include <string>

namespace fakes {

class StalledFile {
 public:
  explicit StalledFile(std::filesystem::path path);
  ~StalledFile();  // releases
  StalledFile(const StalledFile&) = delete;
  StalledFile& operator=(const StalledFile&) = delete;

  // Waits until a reader is in the file; false when none came within `limit`.
  bool wait_for_reader(std::chrono::milliseconds limit);
  // The reader gets the bytes and reaches their end; without one, the file gets them back.
  void release();

 private:
  std::filesystem::path path_;
  std::string bytes_;
  int writer_ = -1;
  bool released_ = false;
};

}  // namespace fakes
