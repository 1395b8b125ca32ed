/* renameat2 and link of a file system without hard links and without the
   no-replace rename (some FUSE and SMB mounts): linked in place of the C
   library's. */
#include <errno.h>

int __wrap_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  (void)fd1;
  (void)from;
  (void)fd2;
  (void)to;
  (void)flags;
  errno = EINVAL;
  return -1;
}

int __wrap_link(const char* from, const char* to) {
  (void)from;
  (void)to;
  errno = EPERM;
  return -1;
}
