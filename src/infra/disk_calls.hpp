#pragma once
// The system calls by which a finished file takes its name: renames, hard links, a look at a
// name and a folder's listing. Disks differ exactly here (FAT and exFAT have no hard links and
// take no rename flags; case-insensitive or normalising disks make two spellings one name), so
// these calls go through one seam: the system's, or in a test a disk of other rules.
#include <sys/stat.h>

#include <functional>
#include <string_view>

namespace infra::disk_calls {

class Calls {
 public:
  virtual ~Calls() = default;
  // Each returns 0, or -1 with errno set, as the system call of its name does; a folder of
  // AT_FDCWD means the current folder.
  virtual int rename_noreplace(int from_folder, const char* from, int to_folder, const char* to);
  virtual int rename(int from_folder, const char* from, int to_folder, const char* to);
  virtual int link(int from_folder, const char* from, int to_folder, const char* to);
  virtual int lstat(const char* path, struct stat* st);
  // Hands each name the folder holds, as the disk stores it, to `each` until it answers false;
  // -1 with errno when the folder cannot be listed.
  virtual int list(const char* folder, const std::function<bool(std::string_view)>& each);
};

// The calls in use: the system's unless a test stands in others.
Calls& current();

// Stands `calls` in for the current ones while it lives (tests only; not thread-safe).
class Scoped {
 public:
  explicit Scoped(Calls& calls);
  ~Scoped();
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  Calls* previous_;
};

}  // namespace infra::disk_calls
