// flock(2) as the Linux NFS client gives it: a POSIX record lock of the whole file (fcntl), owned
// by the process. So two descriptors of one process never exclude each other, a second lock of
// the process on the file only changes its kind, closing any descriptor of the file lets the
// process's lock go, and a started program inherits none of it; an exclusive lock needs a
// descriptor open for writing and a shared one a descriptor open for reading (EBADF otherwise).
// A folder's flock stays the local one the client gives it. Preloaded (LD_PRELOAD) into a test
// run or a program under test.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

int flock(int fd, int operation) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    static int (*local)(int, int);
    if (!local) local = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
    return local(fd, operation);
  }
  struct flock range = {.l_whence = SEEK_SET, .l_start = 0, .l_len = 0};
  if (operation & LOCK_UN)
    range.l_type = F_UNLCK;
  else if (operation & LOCK_EX)
    range.l_type = F_WRLCK;
  else if (operation & LOCK_SH)
    range.l_type = F_RDLCK;
  else {
    errno = EINVAL;
    return -1;
  }
  const int command = (operation & LOCK_NB) || range.l_type == F_UNLCK ? F_SETLK : F_SETLKW;
  if (fcntl(fd, command, &range) == 0) return 0;
  // What flock answers for a lock that another holds.
  if (errno == EACCES || errno == EAGAIN) errno = EWOULDBLOCK;
  return -1;
}
