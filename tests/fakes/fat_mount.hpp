#pragma once
// A real FAT32 or exFAT file system in an image file, mounted through FUSE for one test, as a
// user's USB stick: exFAT through exfat-fuse on a loop device, FAT32 through fusefat on the
// image itself (which reports a size of 0, so free-space checks refuse everything there).
// Mounting needs root, /dev/fuse, a free loop device for exFAT and the Debian packages
// exfat-fuse, exfatprogs, fusefat and dosfstools; without them `mounted` is false and `why`
// says what failed, so a test can say why it did not run.
#include <filesystem>
#include <string>

#include "fakes/temp_dir.hpp"

namespace fakes {

class FatMount {
 public:
  enum class Kind { exfat, fat32 };
  explicit FatMount(Kind kind);
  ~FatMount();
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // The mounted file system's root.
  const std::filesystem::path& path() const { return mount_point_; }

 private:
  TempDir dir_;
  std::filesystem::path mount_point_;
  std::string loop_device_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace fakes
