#pragma once
// A fresh folder on another file system than the one `beside` lies on (tmpfs at /dev/shm beside
// a disk's temporary folder), so that a rename across the two fails and a move must copy. Where
// the machine has no such file system, `path()` is empty: a test says so and skips.
#include <filesystem>
#include <string>

namespace fakes {

class OtherVolume {
 public:
  explicit OtherVolume(const std::filesystem::path& beside);
  ~OtherVolume();
  OtherVolume(const OtherVolume&) = delete;
  OtherVolume& operator=(const OtherVolume&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

}  // namespace fakes

// Skips the test, saying why, where no second file system was found.
#define SKIP_WITHOUT_OTHER_VOLUME(volume)                                                    \
  if ((volume).path().empty())                                                               \
  GTEST_SKIP() << "no second file system beside the test's folder (tmpfs at /dev/shm): the " \
                  "move across file systems is not tested here"
