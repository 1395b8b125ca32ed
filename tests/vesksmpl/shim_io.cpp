// Linked into the test program eventgen_shim in place of the C library's
// fsync, rename, renameat2 and link, as the environment asks:
//   SHIM_FSYNC_SKIP=N       the first N syncs of files pass at once (0);
//                           each later one of a file waits:
//   SHIM_FSYNC_DELAY_MS=MS  MS milliseconds (a slow disk), and/or
//   SHIM_FSYNC_HOLD=FILE    until FILE exists, after the line "shim: fsync
//                           held" on standard error;
//   SHIM_NORENAME=1         rename, renameat2 and link fail with EPERM (a
//                           file system that moves nothing);
//   SHIM_REPEAT_MS=MS       the repeat window of the signals (test seam).
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/base/runctl.h"

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
}

namespace {

long env_long(const char* name, long otherwise) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : otherwise;
}

bool no_rename() { return env_long("SHIM_NORENAME", 0) != 0; }

// Sleeps MS milliseconds whatever signals come meanwhile.
void sleep_ms(long ms) {
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

long g_file_syncs = 0;

struct Install {
  Install() {
    const long ms = env_long("SHIM_REPEAT_MS", -1);
    if (ms >= 0) runctl_set_repeat_window(ms);
  }
} install;

} // namespace

extern "C" {

int __wrap_fsync(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode) && ++g_file_syncs > env_long("SHIM_FSYNC_SKIP", 0)) {
    const int saved = errno;
    if (const char* hold = std::getenv("SHIM_FSYNC_HOLD")) {
      static const char line[] = "shim: fsync held\n";
      (void)!::write(2, line, sizeof line - 1);
      while (::access(hold, F_OK) != 0) sleep_ms(10);
    }
    sleep_ms(env_long("SHIM_FSYNC_DELAY_MS", 0));
    errno = saved;
  }
  return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
  if (no_rename()) {
    errno = EPERM;
    return -1;
  }
  return __real_rename(from, to);
}

int __wrap_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  if (no_rename()) {
    errno = EPERM;
    return -1;
  }
  return __real_renameat2(fd1, from, fd2, to, flags);
}

int __wrap_link(const char* from, const char* to) {
  if (no_rename()) {
    errno = EPERM;
    return -1;
  }
  return __real_link(from, to);
}
}
