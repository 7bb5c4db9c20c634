// flock(2) as an NFS home gives it: the client emulates it with byte-range locks, so an
// exclusive lock needs a descriptor open for writing and a shared one a descriptor open for
// reading; any other asks fails with EBADF. Preloaded (LD_PRELOAD) into a test run or a program
// under test; every lock that obeys the rule goes on to the C library's flock.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

int flock(int fd, int operation) {
  static int (*next)(int, int);
  if (!next) next = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  const int access = flags & O_ACCMODE;
  if (((operation & LOCK_EX) && access == O_RDONLY) ||
      ((operation & LOCK_SH) && access == O_WRONLY)) {
    errno = EBADF;
    return -1;
  }
  return next(fd, operation);
}
