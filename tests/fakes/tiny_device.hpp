#pragma once
// A 64 KiB tmpfs mounted at a folder for one test, so that writes there meet a really full disk
// (ENOSPC). Mounting needs the right to, as CI's root has; without it `mounted` is false.
#include <sys/mount.h>

#include <filesystem>

namespace fakes {

struct TinyDevice {
  explicit TinyDevice(const std::filesystem::path& at) : path(at) {
    std::filesystem::create_directories(path);
    mounted = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~TinyDevice() {
    if (mounted) ::umount2(path.c_str(), MNT_DETACH);
  }
  TinyDevice(const TinyDevice&) = delete;
  TinyDevice& operator=(const TinyDevice&) = delete;
  std::filesystem::path path;
  bool mounted = false;
};

}  // namespace fakes
