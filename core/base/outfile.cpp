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
constexpr int kKeepNames = 999; // NAME.1 to NAME.999, then NAME.XXXXXX

// One output of the run.  The paths are fixed arrays: the signal handler
// reads them.
struct Claim {
  char name[kPathLen];   // as the program names it
  char target[kPathLen]; // the file replaced (symbolic links followed)
  char tmp[kPathLen];    // the temporary written
  char copy[kPathLen];   // a copy of the complete file being made
  int fd = -1;           // the temporary, holding the lock
  int dirfd = -1;        // the target's directory, synced after the rename
  OutfileRule rule = kOutfileReplaceRoot;
  int mode = -1;         // the mode of the file replaced, given at the commit
  volatile sig_atomic_t active = 0;  // the temporary exists and is ours
  volatile sig_atomic_t copying = 0; // the copy exists and is not whole
};

Claim g_claims[kMaxClaims];
bool g_atexit = false;
std::string g_kept; // where the last commit kept a file that could not take its name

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

// Copies C's complete temporary to TO, a file made here anew (never over
// anything; UNIQUE: a name of its own, TO's XXXXXX filled in by mkostemp),
// with MODE, synced, then its directory; every stop before it is whole
// removes it.  -1 with errno (a write of nothing is a full disk), TO
// removed again.  For a file system that moves nothing.
int copy_new(Claim& c, std::string& to, bool unique, mode_t mode) {
  if (to.size() >= static_cast<size_t>(kPathLen)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int out;
  {
    Masked m;
    out = unique ? ::mkostemp(to.data(), O_CLOEXEC)
                 : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out >= 0) {
      std::memcpy(c.copy, to.c_str(), to.size() + 1);
      c.copying = 1;
    }
  }
  if (out < 0) return -1;
  int e = 0;
  char buf[1 << 16];
  for (off_t at = 0; e == 0;) {
    const ssize_t n = ::pread(c.fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) e = errno;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && e == 0;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) e = errno;
      if (w == 0) e = ENOSPC;
      if (w > 0) done += w;
    }
    at += n;
  }
  if (e == 0) ::fchmod(out, mode);
  if (e == 0) e = sync_error(out);
  if (::close(out) != 0 && e == 0) e = errno;
  if (e == 0) e = sync_error(c.dirfd);
  {
    Masked m;
    c.copying = 0; // whole, or removed here
    if (e != 0) ::unlink(c.copy);
  }
  if (e == 0) return 0;
  errno = e;
  return -1;
}

// How a complete file is kept beside its target.
enum KeepWay { kKeepRenamed, kKeepCopied };

// Keeps C's complete temporary under the first free name TARGET.1 to
// TARGET.999, else under a name of its own (TARGET.XXXXXX), never
// replacing anything: renamed, or copied with MODE.  0 with the name in
// KEPT; else the error of the last name tried (EEXIST: every name taken).
int keep_as(Claim& c, KeepWay way, mode_t mode, std::string& kept) {
  const std::string target(c.target);
  for (int k = 1; k <= kKeepNames + 1; ++k) {
    const bool unique = k > kKeepNames;
    std::string name = target + "." + (unique ? std::string("XXXXXX") : std::to_string(k));
    int r;
    if (way == kKeepCopied) {
      r = copy_new(c, name, unique, mode);
    } else if (!unique) {
      r = rename_noreplace(c.tmp, name.c_str());
    } else {
      const int fd = ::mkostemp(name.data(), O_CLOEXEC);
      r = fd < 0 ? -1 : rename_over_own(c.tmp, name.c_str(), fd);
    }
    if (r == 0) {
      kept = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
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
  // The mode of the file replaced, but writable until the commit: a
  // read-only temporary is a complete one (see take_over).
  struct stat st;
  c->mode = -1;
  if (::stat(c->target, &st) == 0) {
    c->mode = static_cast<int>(st.st_mode & 07777);
    ::fchmod(c->fd, static_cast<mode_t>(c->mode) | S_IWUSR);
  }
  c->dirfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (!g_atexit) {
    std::atexit(outfile_discard);
    g_atexit = true;
  }
  return c->tmp;
}

const char* outfile_kept() { return g_kept.c_str(); }

bool outfile_commit(const char* name) {
  Claim* c = nullptr;
  for (Claim& k : g_claims)
    if (k.active && std::strcmp(k.name, name) == 0) c = &k;
  if (!c) return true; // written in place (a device), or never claimed
  const std::string n(c->name), t(c->tmp);

  // Complete: the mode of the file it replaces, a read-only one too.
  if (c->mode >= 0) ::fchmod(c->fd, static_cast<mode_t>(c->mode));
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

  // A finished run is never deleted: kept beside the target, renamed, or
  // where nothing renames copied.  The temporary is marked complete
  // (read-only: no later run takes it over) before a copy starts, so that
  // a run killed during the copy leaves it whole.
  std::string kept;
  const int e = keep_as(*c, kKeepRenamed, 0, kept);
  int ce = 0;
  bool marked = false;
  if (kept.empty()) {
    mode_t mode = 0644;
    if (::fstat(c->fd, &mine) == 0) {
      mode = mine.st_mode & 07777;
      marked = ::fchmod(c->fd, mode & 07555) == 0;
    }
    ce = keep_as(*c, kKeepCopied, mode, kept);
    if (ce == 0) ::unlink(c->tmp); // the copy and its name on disk
  }
  const std::string head = "Failed to put " + n + " in place (" + why + "): the complete file is ";
  if (!kept.empty()) {
    // A copy has synced its directory itself.
    const int d = e == 0 ? sync_error(c->dirfd) : 0;
    fort_line(head + "kept as " + kept + (e != 0 ? " (a copy: nothing can be renamed here)" : "") +
              (d ? std::string(" (its directory not synced: ") + std::strerror(d) + ")" : ""));
    g_kept = kept;
    forget(*c);
    return false;
  }
  // Nowhere to go, not even a copy: left read-only, so that no later run
  // takes it over.
  const std::string err = std::strerror(e);
  fort_line(head + "left as " + t + " (" + (err != why ? err + "; " : "") + "a copy failed: " +
            std::strerror(ce) + ")" + (marked ? ", read-only so that no later run removes it" : ""));
  forget(*c);
  return false;
}

void outfile_discard() {
  for (Claim& c : g_claims) {
    if (c.active) {
      c.active = 0;
      ::unlink(c.tmp);
    }
    if (c.copying) {
      c.copying = 0;
      ::unlink(c.copy);
    }
    forget(c);
  }
}
