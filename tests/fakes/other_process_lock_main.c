// quarnel-lock-holder {shared|exclusive} {wait|try} FILE: a process that takes a lock of FILE
// as a launcher of this version or an older one takes it (flock on a descriptor open for
// reading and writing, or for reading where writing is refused; the file made when missing),
// prints "held", "busy" (a try that another's lock refused) or the failure's text, and holds
// what it took until its standard input ends (tests/fakes/other_process_lock.hpp).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s shared|exclusive wait|try FILE\n", argv[0]);
    return 2;
  }
  const int exclusive = strcmp(argv[1], "exclusive") == 0;
  const int tried = strcmp(argv[2], "try") == 0;
  int fd = open(argv[3], O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
    fd = open(argv[3], O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    printf("%s\n", strerror(errno));
    return 1;
  }
  const int operation = (exclusive ? LOCK_EX : LOCK_SH) | (tried ? LOCK_NB : 0);
  int locked;
  while ((locked = flock(fd, operation)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    printf("%s\n", errno == EWOULDBLOCK ? "busy" : strerror(errno));
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  char rest[64];
  while (read(STDIN_FILENO, rest, sizeof rest) > 0 || errno == EINTR) {
  }
  return 0;
}
