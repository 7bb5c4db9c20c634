/*
 * Builds a throwaway FAT disk through command-line tools and mounts it at a folder of a temporary
 * directory. The constructor goes from cheap checks to real work: user, device, tools, image,
 * format, loop device if needed, mount. The first step that fails leaves its reason in `why_` and
 * returns with `mounted_` still false. The destructor undoes what was reached.
 */
#include "fakes/fat_mount.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace fakes {
namespace {

namespace fs = std::filesystem;

// `status` is what pclose returns, a wait status and not a plain exit code, so callers only
// compare it with 0. It stays -1 when no shell could be started.
struct Run {
  int status = -1;
  std::string output;
};

// A shell command with its output (both streams) and exit status.
Run run(const std::string& command) {
  Run result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) result.output += chunk.data();
  result.status = ::pclose(pipe);
  while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Compares the second field of each mount table line with the whole path; getline takes the rest,
// so the next round starts at a device again.
bool is_mount_point(const fs::path& path) {
  std::ifstream mounts("/proc/self/mounts");
  for (std::string device, point, rest; mounts >> device >> point && std::getline(mounts, rest);)
    if (point == path.string()) return true;
  return false;
}

}  // namespace

FatMount::FatMount(Kind kind) : mount_point_(dir_ / "disk") {
  fs::create_directories(mount_point_);
  if (::geteuid() != 0) {
    why_ = "not root";
    return;
  }
  if (::access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = "no /dev/fuse";
    return;
  }
  const fs::path image = dir_ / "disk.img";
  const bool exfat = kind == Kind::exfat;
  const char* tools[] = {exfat ? "mkfs.exfat" : "mkfs.fat", exfat ? "mount.exfat-fuse" : "fusefat"};
  for (const char* tool : tools) {
    if (run(std::string("command -v ") + tool).status != 0) {
      why_ = std::string(tool) + " is not installed (scripts/bootstrap.sh installs it)";
      return;
    }
  }
  // truncate only sets the length, so the image takes up almost no disk space until it is written.
  if (Run made = run("truncate -s 64M " + quoted(image)); made.status != 0) {
    why_ = made.output;
    return;
  }
  const Run formatted = run((exfat ? "mkfs.exfat " : "mkfs.fat -F 32 ") + quoted(image));
  if (formatted.status != 0) {
    why_ = "mkfs: " + formatted.output;
    return;
  }
  std::string mount_command;
  if (exfat) {
    // As root exfat-fuse mounts block devices only.
    const Run loop = run("losetup --find --show " + quoted(image));
    if (loop.status != 0 || loop.output.empty()) {
      why_ = "losetup: " + loop.output;
      return;
    }
    // Stored before the mount is tried, so the destructor detaches the loop device even when
    // mounting fails.
    loop_device_ = loop.output;
    mount_command = "mount.exfat-fuse " + loop_device_ + " " + quoted(mount_point_);
  } else {
    mount_command = "fusefat -o rw+ " + quoted(image) + " " + quoted(mount_point_);
  }
  const Run mounted = run(mount_command);
  // The mount table decides, not the command's exit status; the command's output only serves as
  // the reason.
  mounted_ = is_mount_point(mount_point_);
  if (!mounted_) why_ = mount_command + ": " + mounted.output;
}

FatMount::~FatMount() {
  // The file system goes before the loop device under it. If fusermount fails, a lazy unmount
  // takes the mount out of the tree even while something still uses it.
  if (mounted_ && run("fusermount -u " + quoted(mount_point_)).status != 0)
    ::umount2(mount_point_.c_str(), MNT_DETACH);
  if (!loop_device_.empty()) run("losetup -d " + loop_device_);
}

}  // namespace fakes
