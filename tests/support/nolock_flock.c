/* flock of a file system without locks (Lustre without its flock option,
   NFS without a lock daemon): linked in place of the C library's. */
#include <errno.h>

int __wrap_flock(int fd, int op) {
  (void)fd;
  (void)op;
  errno = ENOLCK;
  return -1;
}
