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
#include <string>

#include "deps/cern/fortran.h"

namespace {

constexpr int kMaxClaims = 4;
constexpr int kPathLen = 4096;
constexpr int kAttempts = 100; // claims lost to a concurrent run's moves
constexpr int kKeepNames = 1000; // NAME.1 to NAME.999

// One output of the run.  The paths are fixed arrays: the signal handler
// reads them.
struct Claim {
  char name[kPathLen];   // as the program names it
  char target[kPathLen]; // the file replaced (symbolic links followed)
  char tmp[kPathLen];    // the temporary written
  int fd = -1;           // the temporary, holding the lock
  int dirfd = -1;        // the target's directory, synced after the rename
  OutfileRule rule = kOutfileReplaceRoot;
  volatile sig_atomic_t active = 0; // the temporary exists and is ours
};

Claim g_claims[kMaxClaims];
bool g_atexit = false;

// Every signal held off while a temporary and its flag change together.
struct Masked {
  sigset_t old;
  Masked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
  }
  ~Masked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

[[noreturn]] void refuse(const std::string& line) {
  fort_line(line);
  fort_stop(1);
}

bool copy(char* dst, const std::string& s) {
  if (s.size() >= static_cast<size_t>(kPathLen)) return false;
  std::memcpy(dst, s.c_str(), s.size() + 1);
  return true;
}

// Errors of a file system that has no locks.
bool no_locks(int e) {
  return e == ENOLCK || e == EINVAL || e == ENOSYS || e == EOPNOTSUPP || e == ENOTSUP;
}

// 0 when FD is on disk, else the error (EINVAL, EROFS: nothing to sync
// there).
int sync_error(int fd) {
  if (fd < 0 || ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS) return 0;
  return errno;
}

// The first bytes of the file open on FD: 1 empty or "root" (a ROOT file
// or nothing to lose), 0 anything else, -1 unreadable.
int root_or_empty(int fd) {
  char magic[4];
  size_t got = 0;
  while (got < sizeof magic) {
    const ssize_t n = ::pread(fd, magic + got, sizeof magic - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == 0) return 1;
  return got == sizeof magic && std::memcmp(magic, "root", sizeof magic) == 0 ? 1 : 0;
}

int root_or_empty(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  const int r = root_or_empty(fd);
  ::close(fd);
  return r;
}

// The file NAME leads to, every symbolic link followed (a dangling one
// too: the file is to be made where it points).  False with errno set.
bool follow_links(const std::string& name, std::string& target) {
  target = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buf[kPathLen];
    const ssize_t n = ::readlink(target.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    buf[n] = '\0';
    if (buf[0] == '/') {
      target = buf;
    } else {
      const size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + buf;
    }
  }
  errno = ELOOP;
  return false;
}

// What stands at TARGET.
enum Existing { kNothing, kFile, kDirectory, kDevice };

// Refuses what may not be replaced at TARGET; NAME in the lines.
Existing check_existing(const std::string& name, const char* target, OutfileRule rule) {
  struct stat st;
  if (::stat(target, &st) != 0) return kNothing;
  if (S_ISDIR(st.st_mode)) return kDirectory;
  if (rule == kOutfileNeverReplace)
    refuse("Failed to open output file " + name + ": the file exists and is never overwritten");
  // A device or pipe (/dev/null) is written to as it is: nothing to replace.
  if (!S_ISREG(st.st_mode)) return kDevice;
  const int r = root_or_empty(target);
  if (r < 0) refuse("Output file " + name + " exists and cannot be read: it is not replaced");
  if (r == 0) refuse("Output file " + name + " exists and is not a ROOT file: it is not replaced");
  if (::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0)
    refuse("Output file " + name + " exists and may not be written: it is not replaced");
  return kFile;
}

// Renames FROM over TO, an empty file this run has just made there (FD,
// closed here): only when TO is still that file, so that nothing that
// appeared meanwhile is replaced; on failure TO is removed again while it
// is ours.  What is left open is the moment between the last look and the
// rename: a file is lost only if another process removes or replaces ours
// in those microseconds, which is to replace a name already taken, not
// something an ordinary writer does (a run killed there leaves the empty
// file).  -1 with errno (EEXIST: TO was taken).
int rename_over_own(const char* from, const char* to, int fd) {
  struct stat made, now;
  const bool known = ::fstat(fd, &made) == 0;
  ::close(fd);
  const auto ours = [&] {
    return known && ::lstat(to, &now) == 0 && now.st_dev == made.st_dev &&
           now.st_ino == made.st_ino && now.st_size == 0;
  };
  if (!ours()) {
    errno = EEXIST;
    return -1;
  }
  if (::rename(from, to) == 0) return 0;
  const int e = errno;
  if (ours()) ::unlink(to);
  errno = e;
  return -1;
}

// Renames FROM to TO where nothing stands at TO; -1 with errno otherwise
// (EEXIST: something stands there).  A file system without the no-replace
// rename, or without hard links, or failing one of them otherwise, gets the
// next way: renameat2, a new link, a rename over an empty file made anew.
int rename_noreplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return -1;
  if (::link(from, to) == 0) {
    ::unlink(from);
    return 0;
  }
  if (errno == EEXIST) return -1;
  const int fd = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  return rename_over_own(from, to, fd);
}

// Renames FROM to a name of its own beside TARGET, "TARGET.XXXXXX"; the
// name in KEPT.  -1 with errno when it cannot be made.
int rename_unique(const char* from, const std::string& target, std::string& kept) {
  std::string name = target + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (rename_over_own(from, name.c_str(), fd) != 0) return -1;
  kept = name;
  return 0;
}

// Copies the file open on FD into TO, made here (never over anything) with
// FD's mode and synced; -1 with errno, TO removed again.  For a file system
// that moves nothing.
int copy_new(int fd, const char* to) {
  const int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) return -1;
  int e = 0;
  char buf[1 << 16];
  for (off_t at = 0; e == 0;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) e = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && e == 0;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) e = errno;
      if (w > 0) done += w;
    }
    at += n;
  }
  struct stat st;
  if (e == 0 && ::fstat(fd, &st) == 0) ::fchmod(out, st.st_mode & 07777);
  if (e == 0) e = sync_error(out);
  if (::close(out) != 0 && e == 0) e = errno;
  if (e == 0) return 0;
  ::unlink(to);
  errno = e;
  return -1;
}

void forget(Claim& c) {
  if (c.fd >= 0) ::close(c.fd);
  if (c.dirfd >= 0) ::close(c.dirfd);
  c.fd = c.dirfd = -1;
}

// Takes over a temporary left at C's name by a killed run: a regular file
// of one link, writable by someone, unlocked, empty or a ROOT file, is
// removed (said in a line when it held something).  Returns also
// when it vanished or changed meanwhile (the caller tries again); anything
// else stops the run with a line naming it.
void take_over(const Claim& c) {
  const std::string n(c.name), t(c.tmp);
  const std::string head = "Output file " + n + " is not written: " + t;
  const int fd = ::open(c.tmp, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    if (errno == ELOOP) refuse(head + " exists and is not a temporary left by a run (a symbolic link)");
    refuse(head + " exists and cannot be opened: " + std::strerror(errno));
  }
  struct stat st;
  const auto foreign = [&](const char* why) {
    ::close(fd);
    refuse(head + " exists and is not a temporary left by a run (" + why + ")");
  };
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) foreign("not a regular file");
  if (st.st_nlink != 1) foreign("another name of a file");
  if ((st.st_mode & 0222) == 0) foreign("read-only: a complete file a run could not put in place; rename it to keep it");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) refuse("Output file " + n + " is being written by another run");
    if (no_locks(e))
      refuse(head + " exists, and without file locks here it cannot be told whether another run"
                    " is writing it (remove it if none is)");
    refuse(head + " exists and cannot be locked: " + std::strerror(e));
  }
  // Locked: no run writes it, unless it is no longer the file at the name.
  struct stat now;
  if (::lstat(c.tmp, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    ::close(fd);
    return;
  }
  const int r = root_or_empty(fd);
  if (r != 1) foreign(r < 0 ? "unreadable" : "it holds other data");
  if (::unlink(c.tmp) != 0) {
    const int e = errno;
    ::close(fd);
    refuse(head + " is left by a run and cannot be removed: " + std::strerror(e));
  }
  ::close(fd);
  if (now.st_size > 0)
    fort_line("Warning: removed " + t + " (" + std::to_string(now.st_size) +
              " bytes), the temporary of a run that ended without putting it in place");
}

} // namespace

const char* outfile_claim(const char* name, OutfileRule rule) {
  Claim* c = nullptr;
  for (Claim& k : g_claims)
    if (!k.active && k.fd < 0) {
      c = &k;
      break;
    }
  const std::string n(name ? name : "");
  if (!c || n.empty()) refuse("Output file " + n + " cannot be claimed");

  std::string target;
  if (!follow_links(n, target)) {
    fort_line("Output file " + n + " cannot be followed to its file: " + std::strerror(errno));
    return nullptr;
  }
  switch (check_existing(n, target.c_str(), rule)) {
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
  c->rule = rule;

  // The temporary is made anew and locked: a run that finds it locked
  // stops.  One left by a killed run holds no lock and is taken over.
  bool locked = false;
  int lock_error = 0;
  for (int attempt = 0; attempt < kAttempts && c->fd < 0; ++attempt) {
    int fd;
    {
      Masked m;
      fd = ::open(c->tmp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) c->active = 1;
    }
    if (fd < 0) {
      if (errno != EEXIST) return cannot(errno);
      take_over(*c);
      continue;
    }
    const int lk = ::flock(fd, LOCK_EX | LOCK_NB);
    const int e = errno;
    if (lk != 0 && !no_locks(e) && e != EWOULDBLOCK) {
      {
        Masked m;
        c->active = 0;
        ::unlink(c->tmp);
      }
      ::close(fd);
      return cannot(e);
    }
    // Still the file at the name?  Another run may have taken it over
    // before it was locked, and put a file of its own there.
    struct stat a, b;
    if (lk == 0 && ::fstat(fd, &a) == 0 && ::lstat(c->tmp, &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino) {
      c->fd = fd;
      locked = true;
    } else if (lk != 0 && no_locks(e)) {
      c->fd = fd;
      lock_error = e;
    } else {
      c->active = 0; // what stands at the name now is not ours
      ::close(fd);
    }
  }
  if (c->fd < 0) return cannot(EAGAIN);
  if (!locked)
    fort_line("Warning: no file locks on this file system (" + std::string(std::strerror(lock_error)) +
              "): a second run writing " + n + " at the same time is not detected");
  struct stat st;
  if (::stat(c->target, &st) == 0) ::fchmod(c->fd, st.st_mode & 07777);
  c->dirfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
  const std::string n(c->name), t(c->tmp);

  // On disk before it replaces anything; a failure is a write error.
  if (const int e = sync_error(c->fd)) {
    fort_line("Failed to write output file " + n + ": " + std::strerror(e));
    outfile_discard();
    return false;
  }
  struct stat mine, at;
  if (::fstat(c->fd, &mine) != 0 || ::lstat(c->tmp, &at) != 0 || mine.st_dev != at.st_dev ||
      mine.st_ino != at.st_ino) {
    fort_line("Failed to put " + n + " in place: " + t + " is no longer the file this run wrote");
    c->active = 0;
    forget(*c);
    return false;
  }

  // Whatever came under the name meanwhile is held to the claim's rule.
  std::string why;
  int r = -1;
  {
    Masked m;
    c->active = 0; // from here the file is the target's
    struct stat st;
    if (c->rule == kOutfileNeverReplace || ::stat(c->target, &st) != 0) {
      r = rename_noreplace(c->tmp, c->target);
    } else if (S_ISDIR(st.st_mode)) {
      why = "it is now a directory";
    } else if (!S_ISREG(st.st_mode) || root_or_empty(c->target) != 1) {
      why = "it is now a file that is not a ROOT file";
    } else if (::faccessat(AT_FDCWD, c->target, W_OK, AT_EACCESS) != 0) {
      why = "it may not be written";
    } else {
      r = ::rename(c->tmp, c->target);
    }
    if (r != 0 && why.empty()) why = std::strerror(errno);
  }
  if (r == 0) {
    // The rename on disk too, or the new file may vanish in a crash.
    const int e = sync_error(c->dirfd);
    forget(*c);
    if (e == 0) return true;
    fort_line("Failed to write output file " + n + ": " + std::strerror(e) +
              " (syncing its directory: the new file is in place but may be lost in a crash)");
    return false;
  }

  // A finished run is never deleted: kept beside the target under the first
  // free NAME.k, else a name of its own.
  const std::string target(c->target);
  std::string kept;
  int e = EEXIST;
  for (int k = 1; k < kKeepNames && kept.empty() && e == EEXIST; ++k) {
    const std::string next = target + "." + std::to_string(k);
    if (rename_noreplace(c->tmp, next.c_str()) == 0) kept = next;
    else e = errno;
  }
  if (kept.empty() && e == EEXIST && rename_unique(c->tmp, target, kept) != 0) e = errno;
  // Nothing moves here: a copy under the first free NAME.k, a name no
  // take-over matches; the temporary then goes.
  bool copied = false;
  int ce = EEXIST;
  for (int k = 1; k < kKeepNames && kept.empty() && ce == EEXIST; ++k) {
    const std::string next = target + "." + std::to_string(k);
    if (copy_new(c->fd, next.c_str()) == 0) kept = next, copied = true;
    else ce = errno;
  }
  if (copied) ::unlink(c->tmp);
  const std::string head = "Failed to put " + n + " in place (" + why + "): the complete file is ";
  if (!kept.empty()) {
    const int d = sync_error(c->dirfd);
    fort_line(head + "kept as " + kept + (copied ? " (a copy: nothing can be renamed here)" : "") +
              (d ? std::string(" (its directory not synced: ") + std::strerror(d) + ")" : ""));
    forget(*c);
    return false;
  }
  // Nowhere to go, not even a copy: read-only, so that no later run takes
  // it over.
  const bool marked = ::fstat(c->fd, &mine) == 0 && ::fchmod(c->fd, mine.st_mode & 07555) == 0;
  const std::string err = std::strerror(e);
  fort_line(head + "left as " + t + (err != why ? " (" + err + ")" : "") +
            (marked ? ", read-only so that no later run removes it" : ""));
  forget(*c);
  return false;
}

void outfile_discard() {
  for (Claim& c : g_claims) {
    if (c.active) {
      c.active = 0;
      ::unlink(c.tmp);
    }
    forget(c);
  }
}
