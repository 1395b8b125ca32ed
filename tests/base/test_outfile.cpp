// The claim, commit and discard of an output name, in process, over a table
// of what may stand under the name and its temporary, and of what other
// runs and the file system do meanwhile.  flock, fsync, rename and
// renameat2 are wrapped at link time (see tests/CMakeLists.txt): a wrap may
// fail a call, or act for a concurrent run just before it, and records the
// order of the calls.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/base/outfile.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace wrap {
int flock_errno = 0;              // flock fails with it (ENOLCK: no locks here)
std::function<void()> before_flock; // run once, before the next flock
std::string fail_rename_to;       // a rename onto this path fails ...
int rename_errno = 0;             // ... with this
std::vector<std::string> calls;   // "fsync file", "fsync dir", "rename"
} // namespace wrap

extern "C" {
int __real_flock(int fd, int op);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags);

int __wrap_flock(int fd, int op) {
  if (wrap::before_flock) {
    auto f = std::move(wrap::before_flock);
    wrap::before_flock = nullptr;
    f();
  }
  if (wrap::flock_errno != 0 && !(op & LOCK_UN)) {
    errno = wrap::flock_errno;
    return -1;
  }
  return __real_flock(fd, op);
}

int __wrap_fsync(int fd) {
  struct stat st;
  wrap::calls.push_back(::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync dir" : "fsync file");
  return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
  wrap::calls.push_back("rename");
  if (!wrap::fail_rename_to.empty() && wrap::fail_rename_to == to) {
    errno = wrap::rename_errno;
    return -1;
  }
  return __real_rename(from, to);
}

int __wrap_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  wrap::calls.push_back("rename");
  if (!wrap::fail_rename_to.empty() && wrap::fail_rename_to == to) {
    errno = wrap::rename_errno;
    return -1;
  }
  return __real_renameat2(fd1, from, fd2, to, flags);
}
}

namespace {

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// One case: what stands in the directory before the claim, what happens
// between the claim and the commit, and what must come of it.
struct Case {
  const char* what;
  const char* name; // the output name in the directory
  OutfileRule rule;
  std::function<void(const std::string& dir)> before;
  const char* refusal; // a claim refused with a line holding this; "" claimed
  std::function<void(const std::string& dir)> meanwhile;
  bool committed; // outfile_commit's result
  const char* line; // a line of the commit holding this ("" none)
  std::function<void(const std::string& dir)> check;
};

const std::string kNew = "root: the new file";

class Outfile : public ::testing::Test {
protected:
  void TearDown() override {
    wrap::flock_errno = 0;
    wrap::before_flock = nullptr;
    wrap::fail_rename_to.clear();
    wrap::rename_errno = 0;
    outfile_discard();
  }
};

TEST_F(Outfile, ClaimAndCommitOverEveryCase) {
  std::vector<int> held; // descriptors of the concurrent runs simulated
  const std::vector<Case> cases = {
      {"nothing under the name", "veskvect.root", kOutfileReplaceRoot, nullptr, "", nullptr, true,
       "", nullptr},
      {"a ROOT file replaced", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "rootold"); }, "", nullptr,
       true, "", nullptr},
      {"an empty file replaced", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", ""); }, "", nullptr, true, "",
       nullptr},
      {"a file of four bytes root", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "root"); }, "", nullptr, true,
       "", nullptr},
      {"rooT is not root", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "rooT notes"); },
       "exists and is not a ROOT file: it is not replaced", nullptr, false, "", nullptr},
      {"ROOT is not root", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "ROOT notes"); },
       "exists and is not a ROOT file: it is not replaced", nullptr, false, "", nullptr},
      {"three bytes roo", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "roo"); },
       "exists and is not a ROOT file: it is not replaced", nullptr, false, "", nullptr},
      {"stale temporary of a ROOT file taken over", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/.veskvect.root.part", "root, half written"); },
       "", nullptr, true, "", nullptr},
      {"stale empty temporary taken over", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/.veskvect.root.part", ""); }, "", nullptr, true,
       "", nullptr},
      {"hard link under the temporary's name refused", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/keep.txt", "root of my notes");
         ASSERT_EQ(::link((d + "/keep.txt").c_str(), (d + "/.veskvect.root.part").c_str()), 0);
       },
       ".veskvect.root.part exists and is not a temporary left by a run", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/keep.txt"), "root of my notes"); }},
      {"a file of the user's under the temporary's name refused", "veskvect.root",
       kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/.veskvect.root.part", "my notes"); },
       ".veskvect.root.part exists and is not a temporary left by a run", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/.veskvect.root.part"), "my notes"); }},
      {"a symbolic link under the temporary's name refused", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/keep.txt", "");
         ASSERT_EQ(::symlink("keep.txt", (d + "/.veskvect.root.part").c_str()), 0);
       },
       ".veskvect.root.part exists and is not a temporary left by a run", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/keep.txt"), ""); }},
      {"lock held by another process", "veskvect.root", kOutfileReplaceRoot,
       [&held](const std::string& d) {
         // A run that holds the temporary's lock, in a process of its own.
         int ready[2], done[2];
         ASSERT_EQ(::pipe(ready), 0);
         ASSERT_EQ(::pipe(done), 0);
         const pid_t pid = ::fork();
         if (pid == 0) {
           ::close(ready[0]);
           ::close(done[1]);
           const int fd = ::open((d + "/.veskvect.root.part").c_str(), O_RDWR | O_CREAT, 0644);
           if (fd < 0 || __real_flock(fd, LOCK_EX) != 0) _exit(1);
           char c = 'x';
           if (::write(ready[1], &c, 1) != 1) _exit(1);
           (void)!::read(done[0], &c, 1); // until the parent's pipe closes
           _exit(0);
         }
         ::close(ready[1]);
         ::close(done[0]);
         char c;
         ASSERT_EQ(::read(ready[0], &c, 1), 1);
         ::close(ready[0]);
         held.push_back(done[1]);
         held.push_back(-pid);
       },
       "Output file " /* dir */, nullptr, false, "",
       [](const std::string& d) { EXPECT_TRUE(exists(d + "/.veskvect.root.part")); }},
      {"taken over before it was locked: the claim sees it and is refused", "veskvect.root",
       kOutfileReplaceRoot,
       [&held](const std::string& d) {
         // Between this run's create and its lock, another run takes the
         // empty temporary over as stale and makes and locks its own.
         wrap::before_flock = [&held, d] {
           const std::string t = d + "/.veskvect.root.part";
           ::unlink(t.c_str());
           const int fd = ::open(t.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
           ASSERT_GE(fd, 0);
           ASSERT_EQ(__real_flock(fd, LOCK_EX | LOCK_NB), 0);
           held.push_back(fd);
         };
       },
       "is being written by another run", nullptr, false, "", nullptr},
      {"lock unsupported: the run goes on", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { wrap::flock_errno = ENOLCK; }, "", nullptr, true, "", nullptr},
      {"lock unsupported with a temporary present: refused", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         wrap::flock_errno = ENOLCK;
         write_file(d + "/.veskvect.root.part", "root");
       },
       "without file locks here", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/.veskvect.root.part"), "root"); }},
      {"lock failing otherwise: no temporary left", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { wrap::flock_errno = EIO; }, "Cannot create", nullptr, false, "",
       nullptr},
      {"a directory put under the name: kept as NAME.1", "sample.nt", kOutfileReplaceRoot, nullptr,
       "", [](const std::string& d) { fs::create_directory(d + "/sample.nt"); }, false,
       "the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_TRUE(fs::is_directory(d + "/sample.nt"));
         EXPECT_EQ(file_text(d + "/sample.nt.1"), kNew);
       }},
      {"a text file put under the name, NAME.1 taken: kept as NAME.2", "sample.nt",
       kOutfileReplaceRoot, [](const std::string& d) { write_file(d + "/sample.nt.1", "one"); },
       "", [](const std::string& d) { write_file(d + "/sample.nt", "my notes"); }, false,
       "(it is now a file that is not a ROOT file): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/sample.nt"), "my notes");
         EXPECT_EQ(file_text(d + "/sample.nt.1"), "one");
         EXPECT_EQ(file_text(d + "/sample.nt.2"), kNew);
       }},
      {"rename refused (another user's file in a sticky directory): kept as NAME.1",
       "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/veskvect.root", "rootold");
         wrap::fail_rename_to = d + "/veskvect.root";
         wrap::rename_errno = EPERM;
       },
       "", nullptr, false, "(Operation not permitted): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/veskvect.root"), "rootold");
         EXPECT_EQ(file_text(d + "/veskvect.root.1"), kNew);
       }},
      {"never replaced: a file made meanwhile stays", "totpau.tbl", kOutfileNeverReplace, nullptr,
       "", [](const std::string& d) { write_file(d + "/totpau.tbl", "theirs"); }, false,
       "the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/totpau.tbl"), "theirs");
         EXPECT_EQ(file_text(d + "/totpau.tbl.1"), kNew);
       }},
      {"never replaced: an existing file refused", "totpau.tbl", kOutfileNeverReplace,
       [](const std::string& d) { write_file(d + "/totpau.tbl", ""); },
       "the file exists and is never overwritten", nullptr, false, "", nullptr},
      {"dangling link followed", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         fs::create_directory(d + "/sub");
         ASSERT_EQ(::symlink("sub/real.root", (d + "/veskvect.root").c_str()), 0);
       },
       "", nullptr, true, "",
       [](const std::string& d) {
         EXPECT_TRUE(fs::is_symlink(d + "/veskvect.root"));
         EXPECT_EQ(file_text(d + "/sub/real.root"), kNew);
         EXPECT_FALSE(exists(d + "/sub/.real.root.part"));
       }},
      {"a directory under the name", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { fs::create_directory(d + "/veskvect.root"); },
       "" /* null, below */, nullptr, false, "", nullptr},
  };
  const std::string top = scratch_dir("outfile");
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string d = top + "/" + std::to_string(k++);
    fs::create_directories(d);
    const std::string name = d + "/" + c.name;
    if (c.before) c.before(d);
    const bool is_dir = fs::is_directory(name);
    const char* tmp = nullptr;
    int stop = -1;
    const std::string out = capture_stdout([&] { tmp = outfile_claim(name.c_str(), c.rule); }, &stop);
    wrap::before_flock = nullptr;
    if (*c.refusal) {
      // A temporary that cannot be made is told and handed back as null,
      // the caller's line to follow; everything else stops the run.
      const bool null_only = std::string(c.refusal).rfind("Cannot create", 0) == 0;
      EXPECT_EQ(stop, null_only ? -1 : 1) << out;
      EXPECT_NE(out.find(c.refusal), std::string::npos) << out;
      if (std::string(c.what) == "lock held by another process") {
        EXPECT_NE(out.find(" is being written by another run"), std::string::npos) << out;
      }
      EXPECT_EQ(tmp, nullptr);
    } else if (is_dir) {
      EXPECT_EQ(stop, -1);
      EXPECT_EQ(tmp, nullptr);
      EXPECT_EQ(out, "Output file " + name + " is a directory\n");
    } else {
      EXPECT_EQ(stop, -1) << out;
      ASSERT_NE(tmp, nullptr) << out;
      const bool nolock = wrap::flock_errno == ENOLCK;
      EXPECT_EQ(out.find("Warning: no file locks") != std::string::npos, nolock) << out;
      if (nolock) {
        EXPECT_NE(out.find(" at the same time is not detected"), std::string::npos);
      }
      write_file(tmp, kNew);
      if (c.meanwhile) c.meanwhile(d);
      wrap::calls.clear();
      bool ok = false;
      const std::string said = capture_stdout([&] { ok = outfile_commit(name.c_str()); });
      EXPECT_EQ(ok, c.committed) << said;
      if (*c.line) {
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_EQ(said.rfind("Failed to put " + name + " in place (", 0), 0u) << said;
      } else {
        EXPECT_EQ(said, "");
      }
      if (ok) {
        EXPECT_EQ(file_text(name), kNew);
        // On disk before it replaces anything, and the directory after.
        const std::vector<std::string> order = {"fsync file", "rename", "fsync dir"};
        EXPECT_EQ(wrap::calls, order);
      } else if (*c.line) {
        // The file kept is on disk too, and its directory.
        ASSERT_FALSE(wrap::calls.empty());
        EXPECT_EQ(wrap::calls.front(), "fsync file");
        EXPECT_EQ(wrap::calls.back(), "fsync dir");
      }
    }
    if (c.check) c.check(d);
    // Whatever came of it, no temporary of this run is left.
    outfile_discard();
    const bool foreign = std::string(c.what).find("refused") != std::string::npos ||
                         std::string(c.what).find("another process") != std::string::npos ||
                         std::string(c.what).find("with a temporary present") != std::string::npos ||
                         std::string(c.what).find("before it was locked") != std::string::npos;
    if (!foreign) {
      EXPECT_FALSE(exists(d + "/.veskvect.root.part") || exists(d + "/.sample.nt.part") ||
                   exists(d + "/.totpau.tbl.part"));
    }
    wrap::flock_errno = 0;
    wrap::fail_rename_to.clear();
    for (int h : held) {
      if (h >= 0) ::close(h);
      else ::waitpid(-h, nullptr, 0);
    }
    held.clear();
  }
}

// An existing output that the user of the run may not write is refused,
// as the file itself would refuse it (here a root-owned file in a
// directory open to all, claimed by another user).
TEST_F(Outfile, OutputTheRunMayNotWriteIsRefused) {
  char tmpl[] = "/tmp/vesk-outfile-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string d = tmpl;
  ::chmod(d.c_str(), 01777);
  const std::string name = d + "/veskvect.root";
  write_file(name, "rootold");
  ::chmod(name.c_str(), 0444);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    int stop = -1;
    const char* tmp = nullptr;
    const std::string out =
        capture_stdout([&] { tmp = outfile_claim(name.c_str(), kOutfileReplaceRoot); }, &stop);
    const bool said = out.find("exists and may not be written: it is not replaced") != std::string::npos;
    _exit(stop == 1 && !tmp && said ? 0 : 2);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(file_text(name), "rootold");
  EXPECT_FALSE(exists(d + "/.veskvect.root.part"));
  fs::remove_all(d);
}

} // namespace
