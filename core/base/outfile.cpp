#include "core/base/outfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "deps/cern/fortran.h"

namespace {

constexpr int kMaxClaims = 4;
constexpr int kPathLen = 4096;

// One output of the run.  The paths are fixed arrays: the signal handler
// reads them.
struct Claim {
  char name[kPathLen];   // as the program names it
  char target[kPathLen]; // the file replaced (a symbolic link followed)
  char tmp[kPathLen];    // the temporary written
  int fd = -1;           // holds the lock on the temporary
  OutfileKind kind = kOutfileRoot;
  volatile sig_atomic_t active = 0; // the temporary exists and is ours
};

Claim g_claims[kMaxClaims];
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_finish = 1;
bool g_atexit = false;

[[noreturn]] void refuse(const std::string& line) {
  fort_line(line);
  fort_stop(1);
}

bool copy(char* dst, const std::string& s) {
  if (s.size() >= static_cast<size_t>(kPathLen)) return false;
  std::memcpy(dst, s.c_str(), s.size() + 1);
  return true;
}

// 1: the file at PATH begins with "root"; 0: it does not; -1: unreadable.
int is_root_file(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  char magic[4];
  ssize_t n;
  do {
    n = ::read(fd, magic, sizeof magic);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return -1;
  return n == 4 && std::memcmp(magic, "root", 4) == 0 ? 1 : 0;
}

// What stands at TARGET.
enum Existing { kNothing, kFile, kDirectory, kDevice };

// Refuses what may not be replaced at TARGET; NAME in the lines.
Existing check_existing(const char* name, const char* target, OutfileKind kind) {
  struct stat st;
  if (::stat(target, &st) != 0) return kNothing;
  const std::string n(name);
  if (S_ISDIR(st.st_mode)) return kDirectory;
  if (kind == kOutfileNew)
    refuse("Failed to open output file " + n + ": the file exists and is never overwritten");
  // A device or pipe (/dev/null) is written to as it is: nothing to replace.
  if (!S_ISREG(st.st_mode)) return kDevice;
  const int r = is_root_file(target);
  if (r < 0) refuse("Output file " + n + " exists and cannot be read: it is not replaced");
  if (r == 0) refuse("Output file " + n + " exists and is not a ROOT file: it is not replaced");
  return kFile;
}

void unlink_active() {
  for (Claim& c : g_claims)
    if (c.active) {
      c.active = 0;
      ::unlink(c.tmp);
    }
}

void on_signal(int sig) {
  if (g_finish && g_signal == 0) {
    g_signal = sig;
    return;
  }
  unlink_active();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_terminate() {
  unlink_active();
  std::abort();
}

} // namespace

void outfile_start() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor: FD itself.
      const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (got >= 0 && got != fd) ::close(got);
    }
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  std::set_terminate(on_terminate);
}

const char* outfile_claim(const char* name, OutfileKind kind) {
  Claim* c = nullptr;
  for (Claim& k : g_claims)
    if (!k.active && k.fd < 0) {
      c = &k;
      break;
    }
  const std::string n(name ? name : "");
  if (!c || n.empty()) refuse("Output file " + n + " cannot be claimed");

  std::string target = n;
  struct stat st;
  if (::lstat(n.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // The file the link names is replaced, the link stays.
    if (char* r = ::realpath(n.c_str(), nullptr)) {
      target = r;
      std::free(r);
    }
  }
  switch (check_existing(name, target.c_str(), kind)) {
  case kDirectory:
    fort_line("Output file " + n + " is a directory");
    return nullptr;
  case kDevice:
    return name;
  default:
    break;
  }

  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string tmp = dir + "." + base + ".part";
  const auto cannot = [&](int e) -> const char* {
    fort_line("Cannot create " + tmp + " for output file " + n + ": " + std::strerror(e));
    return nullptr;
  };
  if (!copy(c->name, n) || !copy(c->target, target) || !copy(c->tmp, tmp))
    return cannot(ENAMETOOLONG);
  c->kind = kind;

  // The temporary is the lock: a run that finds it locked stops.  A
  // temporary left by a killed run holds no lock and is taken over.
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fd = ::open(c->tmp, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return cannot(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) refuse("Output file " + n + " is being written by another run");
      return cannot(e);
    }
    // The name may have been renamed into place by the run that held it.
    struct stat a, b;
    if (::fstat(fd, &a) == 0 && ::lstat(c->tmp, &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
      break;
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) return cannot(EAGAIN);
  if (::ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    return cannot(e);
  }
  if (::stat(c->target, &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  c->fd = fd;
  c->active = 1;
  if (!g_atexit) {
    std::atexit(outfile_discard);
    g_atexit = true;
  }
  return c->tmp;
}

bool outfile_commit(const char* name) {
  Claim* c = nullptr;
  for (Claim& k : g_claims)
    if (k.active && std::strcmp(k.name, name) == 0) c = &k;
  if (!c) return true; // written in place (a device), or never claimed
  const auto fail = [&](int e) {
    fort_line(std::string("Failed to put ") + c->name + " in place from " + c->tmp + ": " +
              std::strerror(e));
    c->active = 0;
    ::unlink(c->tmp);
    ::close(c->fd);
    c->fd = -1;
    return false;
  };
  // On disk before it replaces anything.
  if (::fsync(c->fd) != 0 && errno != EINVAL && errno != EROFS) return fail(errno);
  // Whatever came under the name meanwhile is held to the same rule.
  struct stat st;
  if (::stat(c->target, &st) == 0 &&
      (S_ISDIR(st.st_mode) || c->kind == kOutfileNew || is_root_file(c->target) != 1))
    return fail(EEXIST);
  c->active = 0; // from here the name is the target's
  int r;
  if (c->kind == kOutfileNew) {
    r = ::renameat2(AT_FDCWD, c->tmp, AT_FDCWD, c->target, RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
      r = ::link(c->tmp, c->target);
      if (r == 0) ::unlink(c->tmp);
    }
  } else {
    r = ::rename(c->tmp, c->target);
  }
  if (r != 0) {
    c->active = 1;
    return fail(errno);
  }
  ::close(c->fd);
  c->fd = -1;
  return true;
}

void outfile_discard() {
  for (Claim& c : g_claims) {
    if (c.active) {
      c.active = 0;
      ::unlink(c.tmp);
    }
    if (c.fd >= 0) {
      ::close(c.fd);
      c.fd = -1;
    }
  }
}

void outfile_catch_signals(bool finish) {
  g_finish = finish ? 1 : 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART; // a write is not cut short by the signal
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

int outfile_interrupted() { return g_signal; }

const char* outfile_signal_name(int sig) {
  switch (sig) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  case SIGHUP:
    return "SIGHUP";
  default:
    return "a signal";
  }
}

void outfile_stop_if_interrupted(const char* name, int events) {
  const int sig = g_signal;
  if (sig == 0) return;
  fort_line(std::string("Interrupted by ") + outfile_signal_name(sig) + ": " + name + " holds " +
            std::to_string(events) + " events");
  fort_stop(128 + sig);
}

void outfile_reset() {
  for (Claim& c : g_claims) {
    c.active = 0;
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
  }
  g_signal = 0;
}
