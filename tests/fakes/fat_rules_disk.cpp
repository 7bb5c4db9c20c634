/*
 * Answers file calls as a FAT disk would, while the files really lie on the test's own disk. Paths
 * first go through `found`, which swaps the last component for the spelling already stored when
 * case is ignored. The real system call then works on that spelling, or the call is refused with
 * FAT's errno.
 */
#include "fakes/fat_rules_disk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "infra/text.hpp"

namespace fakes {
namespace {

// Only the last component counts: "mods/a:b.jar" is refused, "a:b/c.jar" is not.
bool refused_by_fat(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.find_first_of(":*?\"<>|") != std::string_view::npos;
}

// A folder name the system can list, for a name given relative to an open folder.
std::string listable(int folder, const std::string& parent) {
  // An absolute path ignores the open folder, as in the *at system calls. Otherwise folder 7 with
  // parent "mods" gives "/proc/self/fd/7/mods".
  if (!parent.empty() && parent.front() == '/') return parent;
  const std::string base =
      folder == AT_FDCWD ? std::string(".") : "/proc/self/fd/" + std::to_string(folder);
  return parent.empty() ? base : base + "/" + parent;
}

bool present(int folder, const std::string& name) {
  struct stat st {};
  // Links are not followed, so a dangling symlink still counts as present.
  return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::string FatRulesDisk::found(int folder, const char* name) {
  const std::string given(name);
  // An exact match wins and spares the listing.
  if (case_ == Case::sensitive || present(folder, given)) return given;
  const auto slash = given.rfind('/');
  const std::string parent = slash == std::string::npos ? "" : given.substr(0, slash);
  const std::string last = slash == std::string::npos ? given : given.substr(slash + 1);
  // Without a match the name stays as given. With "a.jar" stored, "mods/A.JAR" becomes
  // "mods/a.jar"; the parent keeps its given spelling.
  std::string stored = given;
  Calls::list(listable(folder, parent).c_str(), [&](std::string_view entry) {
    if (!infra::text::equals_ascii_ci(entry, last)) return true;
    stored = (slash == std::string::npos ? "" : parent + "/") + std::string(entry);
    return false;
  });
  return stored;
}

int FatRulesDisk::rename_noreplace(int, const char*, int to_folder, const char* to) {
  errno = present(to_folder, found(to_folder, to)) ? EEXIST : EINVAL;
  return -1;
}

int FatRulesDisk::rename(int from_folder, const char* from, int to_folder, const char* to) {
  if (refused_by_fat(to)) {
    errno = EINVAL;
    return -1;
  }
  // Example: "x.tmp" renamed to "A.jar" while "a.jar" is stored makes `target` "a.jar", which is
  // removed before "x.tmp" becomes "A.jar".
  const std::string source = found(from_folder, from);
  const std::string target = found(to_folder, to);
  // The name placed last keeps its spelling: the file stored under the other one goes first.
  if (target != to && present(to_folder, target) && ::unlinkat(to_folder, target.c_str(), 0) != 0)
    return -1;
  return ::renameat(from_folder, source.c_str(), to_folder, to);
}

int FatRulesDisk::link(int, const char*, int, const char* to) {
  if (on_link) on_link(to);
  // Set after the callback, whose own calls may change errno.
  errno = EPERM;
  return -1;
}

int FatRulesDisk::lstat(const char* path, struct stat* st) {
  return ::lstat(found(AT_FDCWD, path).c_str(), st);
}

}  // namespace fakes
