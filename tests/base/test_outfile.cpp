// The claim, commit and discard of an output name, in process, over a table
// of what may stand under the name and its temporary, and of what other
// runs and the file system do meanwhile; a stop during the copy where
// nothing renames, and a read-only file replaced.  flock, fsync, rename,
// renameat2, link and write are wrapped at link time (see
// tests/CMakeLists.txt): a wrap may fail a call, or act for a concurrent
// run or a signal just before it, and records the order of the calls.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/base/outfile.h"
#include "core/base/runctl.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace wrap {
int flock_errno = 0;              // flock fails with it (ENOLCK: no locks here)
std::function<void()> before_flock; // run once, before the next flock
std::string fail_rename_to;       // a rename onto this path ("*": any) fails ...
int rename_errno = 0;             // ... with this
int renameat2_errno = 0;          // every renameat2 fails with it
int link_errno = 0;               // every link fails with it
std::function<void()> before_link; // run once, before the next link
int fsync_dir_errno = 0;          // the fsync of a directory fails with it
int fsync_file_errno = 0;         // the fsync of a file fails with it ...
int fsync_files_ok = 0;           // ... after this many have passed
std::function<void(int)> on_file_sync; // run before each fsync of a file,
                                       // with the count of those before it
int file_syncs = 0;
int write_errno = 0;              // a write to a regular file fails with it
bool write_nothing = false;       // ... or writes nothing (returns 0)
int writes_of_nothing = 0;        // how many such writes were made
std::vector<std::string> calls;   // "fsync file", "fsync dir", "rename", "link"
} // namespace wrap

extern "C" {
int __real_flock(int fd, int op);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags);
int __real_link(const char* from, const char* to);
ssize_t __real_write(int fd, const void* buf, size_t n);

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
  const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  wrap::calls.push_back(dir ? "fsync dir" : "fsync file");
  if (!dir && wrap::on_file_sync) wrap::on_file_sync(wrap::file_syncs++);
  if (dir && wrap::fsync_dir_errno != 0) {
    errno = wrap::fsync_dir_errno;
    return -1;
  }
  if (!dir && wrap::fsync_file_errno != 0 && wrap::fsync_files_ok-- <= 0) {
    errno = wrap::fsync_file_errno;
    return -1;
  }
  return __real_fsync(fd);
}

bool rename_fails(const char* to) {
  return !wrap::fail_rename_to.empty() && (wrap::fail_rename_to == "*" || wrap::fail_rename_to == to);
}

int __wrap_rename(const char* from, const char* to) {
  wrap::calls.push_back("rename");
  if (rename_fails(to)) {
    errno = wrap::rename_errno;
    return -1;
  }
  return __real_rename(from, to);
}

int __wrap_renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  wrap::calls.push_back("rename");
  if (wrap::renameat2_errno != 0 || rename_fails(to)) {
    errno = wrap::renameat2_errno != 0 ? wrap::renameat2_errno : wrap::rename_errno;
    return -1;
  }
  return __real_renameat2(fd1, from, fd2, to, flags);
}

int __wrap_link(const char* from, const char* to) {
  wrap::calls.push_back("link");
  if (wrap::before_link) {
    auto f = std::move(wrap::before_link);
    wrap::before_link = nullptr;
    f();
  }
  if (wrap::link_errno != 0) {
    errno = wrap::link_errno;
    return -1;
  }
  return __real_link(from, to);
}

ssize_t __wrap_write(int fd, const void* buf, size_t n) {
  struct stat st;
  if ((wrap::write_errno != 0 || wrap::write_nothing) && ::fstat(fd, &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // Writes of nothing, a hundred at most: a copy that loops on them
    // then fails.
    if (wrap::write_nothing && ++wrap::writes_of_nothing <= 100) return 0;
    errno = wrap::write_errno != 0 ? wrap::write_errno : EIO;
    return -1;
  }
  return __real_write(fd, buf, n);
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
  const char* said;    // a line of a claim that went on holding this ("" none
                       // but the no-lock warning)
  std::function<void(const std::string& dir)> meanwhile;
  bool committed; // outfile_commit's result
  const char* line; // a line of the commit holding this ("" none)
  std::function<void(const std::string& dir)> check;
  bool foreign; // a temporary stands at the end, and must (another's, or a
                // complete file that could go nowhere): else none is left
};

const std::string kNew = "root: the new file";

class Outfile : public ::testing::Test {
protected:
  void TearDown() override {
    reset_wraps();
    outfile_discard();
  }

public:
  static void reset_wraps() {
    wrap::flock_errno = 0;
    wrap::before_flock = nullptr;
    wrap::fail_rename_to.clear();
    wrap::rename_errno = 0;
    wrap::renameat2_errno = 0;
    wrap::link_errno = 0;
    wrap::before_link = nullptr;
    wrap::fsync_dir_errno = 0;
    wrap::fsync_file_errno = 0;
    wrap::fsync_files_ok = 0;
    wrap::on_file_sync = nullptr;
    wrap::file_syncs = 0;
    wrap::write_errno = 0;
    wrap::write_nothing = false;
    wrap::writes_of_nothing = 0;
  }
};

// Nothing can be renamed here: every rename, renameat2 and link fails.
void nothing_renames() {
  wrap::renameat2_errno = EIO;
  wrap::fail_rename_to = "*";
  wrap::rename_errno = EIO;
  wrap::link_errno = EPERM;
}

mode_t mode_of(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Files of D named NAME.XXXXXX (six characters of mkstemp).
std::vector<std::string> own_names(const std::string& d, const std::string& name) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(d)) {
    const std::string f = e.path().filename().string();
    if (f.size() == name.size() + 7 && f.rfind(name + ".", 0) == 0 &&
        f.find_first_not_of("0123456789", name.size() + 1) != std::string::npos)
      v.push_back(f);
  }
  return v;
}

TEST_F(Outfile, ClaimAndCommitOverEveryCase) {
  std::vector<int> held; // descriptors of the concurrent runs simulated
  const std::vector<Case> cases = {
      {"nothing under the name", "veskvect.root", kOutfileReplaceRoot, nullptr, "", "", nullptr,
       true, "", nullptr, false},
      {"a ROOT file replaced", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "rootold"); }, "", "", nullptr,
       true, "", nullptr, false},
      {"an empty file replaced", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", ""); }, "", "", nullptr, true,
       "", nullptr, false},
      {"a file of four bytes root", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "root"); }, "", "", nullptr,
       true, "", nullptr, false},
      {"rooT is not root", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "rooT notes"); },
       "exists and is not a ROOT file: it is not replaced", "", nullptr, false, "", nullptr, false},
      {"ROOT is not root", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "ROOT notes"); },
       "exists and is not a ROOT file: it is not replaced", "", nullptr, false, "", nullptr, false},
      {"three bytes roo", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/veskvect.root", "roo"); },
       "exists and is not a ROOT file: it is not replaced", "", nullptr, false, "", nullptr, false},
      {"stale temporary of a ROOT file taken over, said", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/.veskvect.root.part", "root, half written"); },
       "",
       "/.veskvect.root.part (18 bytes), the temporary of a run that ended without putting it in "
       "place",
       nullptr, true, "", nullptr, false},
      {"stale empty temporary taken over", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/.veskvect.root.part", ""); }, "", "", nullptr,
       true, "", nullptr, false},
      {"hard link under the temporary's name refused", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/keep.txt", "root of my notes");
         ASSERT_EQ(::link((d + "/keep.txt").c_str(), (d + "/.veskvect.root.part").c_str()), 0);
       },
       ".veskvect.root.part exists and is not a temporary left by a run", "", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/keep.txt"), "root of my notes"); },
       true},
      {"a file of the user's under the temporary's name refused", "veskvect.root",
       kOutfileReplaceRoot,
       [](const std::string& d) { write_file(d + "/.veskvect.root.part", "my notes"); },
       ".veskvect.root.part exists and is not a temporary left by a run", "", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/.veskvect.root.part"), "my notes"); },
       true},
      {"a symbolic link under the temporary's name refused", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/keep.txt", "");
         ASSERT_EQ(::symlink("keep.txt", (d + "/.veskvect.root.part").c_str()), 0);
       },
       ".veskvect.root.part exists and is not a temporary left by a run", "", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/keep.txt"), ""); }, true},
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
       " is being written by another run", "", nullptr, false, "", nullptr, true},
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
       "is being written by another run", "", nullptr, false, "", nullptr, true},
      {"lock unsupported: the run goes on", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { wrap::flock_errno = ENOLCK; }, "", "", nullptr, true, "", nullptr,
       false},
      {"lock giving EINVAL is no locks: the run goes on", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { wrap::flock_errno = EINVAL; }, "", "(Invalid argument)", nullptr,
       true, "", nullptr, false},
      {"lock unsupported with a temporary present: refused", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         wrap::flock_errno = ENOLCK;
         write_file(d + "/.veskvect.root.part", "root");
       },
       "without file locks here", "", nullptr, false, "",
       [](const std::string& d) { EXPECT_EQ(file_text(d + "/.veskvect.root.part"), "root"); },
       true},
      {"lock failing otherwise: no temporary left", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { wrap::flock_errno = EIO; }, "Cannot create", "", nullptr, false,
       "", nullptr, false},
      {"a directory put under the name: kept as NAME.1", "sample.nt", kOutfileReplaceRoot, nullptr,
       "", "", [](const std::string& d) { fs::create_directory(d + "/sample.nt"); }, false,
       "the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_TRUE(fs::is_directory(d + "/sample.nt"));
         EXPECT_EQ(file_text(d + "/sample.nt.1"), kNew);
       },
       false},
      {"a text file put under the name, NAME.1 taken: kept as NAME.2", "sample.nt",
       kOutfileReplaceRoot, [](const std::string& d) { write_file(d + "/sample.nt.1", "one"); },
       "", "", [](const std::string& d) { write_file(d + "/sample.nt", "my notes"); }, false,
       "(it is now a file that is not a ROOT file): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/sample.nt"), "my notes");
         EXPECT_EQ(file_text(d + "/sample.nt.1"), "one");
         EXPECT_EQ(file_text(d + "/sample.nt.2"), kNew);
       },
       false},
      {"rename refused (another user's file in a sticky directory): kept as NAME.1",
       "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/veskvect.root", "rootold");
         wrap::fail_rename_to = d + "/veskvect.root";
         wrap::rename_errno = EPERM;
       },
       "", "", nullptr, false, "(Operation not permitted): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/veskvect.root"), "rootold");
         EXPECT_EQ(file_text(d + "/veskvect.root.1"), kNew);
       },
       false},
      {"rename refused, NAME.1 to NAME.999 taken: kept under a name of its own", "sample.nt",
       kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/sample.nt", "rootold");
         for (int k = 1; k < 1000; ++k) write_file(d + "/sample.nt." + std::to_string(k), "");
         wrap::fail_rename_to = d + "/sample.nt";
         wrap::rename_errno = EIO;
       },
       "", "", nullptr, false, "(Input/output error): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/sample.nt"), "rootold");
         EXPECT_EQ(file_text(d + "/sample.nt.999"), "");
         const std::vector<std::string> own = own_names(d, "sample.nt");
         ASSERT_EQ(own.size(), 1u);
         EXPECT_EQ(file_text(d + "/" + own[0]), kNew);
       },
       false},
      {"rename refused, NAME.1 to NAME.99 taken: kept as NAME.100", "sample.nt",
       kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/sample.nt", "rootold");
         for (int k = 1; k < 100; ++k) write_file(d + "/sample.nt." + std::to_string(k), "");
         wrap::fail_rename_to = d + "/sample.nt";
         wrap::rename_errno = EPERM;
       },
       "", "", nullptr, false, "(Operation not permitted): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/sample.nt.99"), "");
         EXPECT_EQ(file_text(d + "/sample.nt.100"), kNew);
         EXPECT_TRUE(own_names(d, "sample.nt").empty());
       },
       false},
      {"never replaced, no links: empty files that appear under the name and NAME.1 stay, the new "
       "one kept as NAME.2",
       "totpau.tbl", kOutfileNeverReplace,
       [](const std::string& d) {
         wrap::renameat2_errno = EINVAL;
         wrap::link_errno = EPERM;
         write_file(d + "/totpau.tbl.1", "");
       },
       "", "", [](const std::string& d) { write_file(d + "/totpau.tbl", ""); }, false,
       "(File exists): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/totpau.tbl"), "");
         EXPECT_EQ(file_text(d + "/totpau.tbl.1"), "");
         EXPECT_EQ(file_text(d + "/totpau.tbl.2"), kNew);
       },
       false},
      {"never replaced: a file made meanwhile stays", "totpau.tbl", kOutfileNeverReplace, nullptr,
       "", "", [](const std::string& d) { write_file(d + "/totpau.tbl", "theirs"); }, false,
       "the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/totpau.tbl"), "theirs");
         EXPECT_EQ(file_text(d + "/totpau.tbl.1"), kNew);
       },
       false},
      {"never replaced: an existing file refused", "totpau.tbl", kOutfileNeverReplace,
       [](const std::string& d) { write_file(d + "/totpau.tbl", ""); },
       "the file exists and is never overwritten", "", nullptr, false, "", nullptr, false},
      {"no no-replace rename (EINVAL): committed through a link", "veskvect.root",
       kOutfileReplaceRoot, [](const std::string&) { wrap::renameat2_errno = EINVAL; }, "", "",
       nullptr, true, "", nullptr, false},
      {"no no-replace rename (EOPNOTSUPP) nor links (EPERM): a new table committed by the checked "
       "rename",
       "totpau.tbl", kOutfileNeverReplace,
       [](const std::string&) {
         wrap::renameat2_errno = EOPNOTSUPP;
         wrap::link_errno = EPERM;
       },
       "", "", nullptr, true, "", nullptr, false},
      {"no links: a file that appears before the name is taken stays, the new one kept as NAME.1",
       "totpau.tbl", kOutfileNeverReplace,
       [](const std::string& d) {
         wrap::renameat2_errno = EINVAL;
         wrap::link_errno = EPERM;
         wrap::before_link = [d] { write_file(d + "/totpau.tbl", "theirs"); };
       },
       "", "", nullptr, false, "(File exists): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/totpau.tbl"), "theirs");
         EXPECT_EQ(file_text(d + "/totpau.tbl.1"), kNew);
       },
       false},
      {"nothing can be renamed: a copy kept as NAME.1 with the file's mode, the temporary removed",
       "veskvect.root", kOutfileReplaceRoot, [](const std::string&) { nothing_renames(); }, "", "",
       nullptr, false, "(Input/output error): the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/veskvect.root.1"), kNew);
         EXPECT_NE(mode_of(d + "/veskvect.root.1") & 0200, 0u);
         EXPECT_FALSE(exists(d + "/veskvect.root"));
         EXPECT_FALSE(exists(d + "/.veskvect.root.part"));
       },
       false},
      {"nothing can be renamed, NAME.1 to NAME.999 taken: a copy under a name of its own",
       "sample.nt", kOutfileReplaceRoot,
       [](const std::string& d) {
         for (int k = 1; k < 1000; ++k) write_file(d + "/sample.nt." + std::to_string(k), "");
         nothing_renames();
       },
       "", "", nullptr, false, "(a copy: nothing can be renamed here)",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/sample.nt.999"), "");
         const std::vector<std::string> own = own_names(d, "sample.nt");
         ASSERT_EQ(own.size(), 1u);
         EXPECT_EQ(file_text(d + "/" + own[0]), kNew);
         EXPECT_FALSE(exists(d + "/.sample.nt.part"));
       },
       false},
      {"nothing can be renamed, an empty file at NAME.1: it stays, a copy kept as NAME.2",
       "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/veskvect.root.1", "");
         nothing_renames();
       },
       "", "", nullptr, false, "the complete file is kept as ",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/veskvect.root.1"), "");
         EXPECT_EQ(file_text(d + "/veskvect.root.2"), kNew);
         EXPECT_FALSE(exists(d + "/.veskvect.root.part"));
       },
       false},
      {"nothing can be renamed, NAME.1 to NAME.99 taken: a copy kept as NAME.100", "sample.nt",
       kOutfileReplaceRoot,
       [](const std::string& d) {
         for (int k = 1; k < 100; ++k) write_file(d + "/sample.nt." + std::to_string(k), "");
         nothing_renames();
       },
       "", "", nullptr, false, "(a copy: nothing can be renamed here)",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/sample.nt.99"), "");
         EXPECT_EQ(file_text(d + "/sample.nt.100"), kNew);
         EXPECT_TRUE(own_names(d, "sample.nt").empty());
       },
       false},
      {"nothing can be renamed, the copy's disk full: left read-only, the copy's failure named",
       "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { nothing_renames(); }, "", "",
       [](const std::string&) { wrap::write_errno = ENOSPC; }, false,
       "/.veskvect.root.part (a copy failed: No space left on device), read-only so that no later "
       "run removes it",
       [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/.veskvect.root.part"), kNew);
         EXPECT_EQ(mode_of(d + "/.veskvect.root.part") & 0222, 0u);
         EXPECT_FALSE(exists(d + "/veskvect.root.1"));
       },
       true},
      {"nothing can be renamed, a write of nothing: the copy fails at once, named as a full disk",
       "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) { nothing_renames(); }, "", "",
       [](const std::string&) { wrap::write_nothing = true; }, false,
       "/.veskvect.root.part (a copy failed: No space left on device)",
       [](const std::string& d) {
         EXPECT_EQ(wrap::writes_of_nothing, 1);
         EXPECT_EQ(file_text(d + "/.veskvect.root.part"), kNew);
         EXPECT_FALSE(exists(d + "/veskvect.root.1"));
       },
       true},
      {"nothing can move it nor a copy be made: left read-only, and the next claim is refused, not taking it over",
       "veskvect.root", kOutfileReplaceRoot,
       [](const std::string&) {
         wrap::renameat2_errno = EIO;
         wrap::fail_rename_to = "*";
         wrap::rename_errno = EIO;
         wrap::link_errno = EPERM;
         wrap::fsync_file_errno = EIO; // the copy's
         wrap::fsync_files_ok = 1;     // the temporary's own passes
       },
       "", "", nullptr, false,
       ".veskvect.root.part (a copy failed: Input/output error), read-only so that no later run "
       "removes it",
       [](const std::string& d) {
         const std::string t = d + "/.veskvect.root.part";
         EXPECT_EQ(file_text(t), kNew);
         struct stat st;
         ASSERT_EQ(::stat(t.c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 0222, 0u);
         EXPECT_FALSE(exists(d + "/veskvect.root"));
         int stop = -1;
         const std::string name = d + "/veskvect.root";
         const std::string out = capture_stdout(
             [&] { EXPECT_EQ(outfile_claim(name.c_str(), kOutfileReplaceRoot), nullptr); }, &stop);
         EXPECT_EQ(stop, 1);
         EXPECT_NE(out.find("exists and is not a temporary left by a run (read-only"),
                   std::string::npos)
             << out;
         EXPECT_EQ(file_text(t), kNew);
       },
       true},
      {"directory sync failing: a write failure, the new file in place", "veskvect.root",
       kOutfileReplaceRoot,
       [](const std::string& d) {
         write_file(d + "/veskvect.root", "rootold");
         wrap::fsync_dir_errno = EIO;
       },
       "", "", nullptr, false,
       "Failed to write output file ", [](const std::string& d) {
         EXPECT_EQ(file_text(d + "/veskvect.root"), kNew);
       },
       false},
      {"dangling link followed", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) {
         fs::create_directory(d + "/sub");
         ASSERT_EQ(::symlink("sub/real.root", (d + "/veskvect.root").c_str()), 0);
       },
       "", "", nullptr, true, "",
       [](const std::string& d) {
         EXPECT_TRUE(fs::is_symlink(d + "/veskvect.root"));
         EXPECT_EQ(file_text(d + "/sub/real.root"), kNew);
         EXPECT_FALSE(exists(d + "/sub/.real.root.part"));
       },
       false},
      {"a directory under the name", "veskvect.root", kOutfileReplaceRoot,
       [](const std::string& d) { fs::create_directory(d + "/veskvect.root"); },
       "" /* null, below */, "", nullptr, false, "", nullptr, false},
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
      EXPECT_EQ(tmp, nullptr);
    } else if (is_dir) {
      EXPECT_EQ(stop, -1);
      EXPECT_EQ(tmp, nullptr);
      EXPECT_EQ(out, "Output file " + name + " is a directory\n");
    } else {
      EXPECT_EQ(stop, -1) << out;
      ASSERT_NE(tmp, nullptr) << out;
      const bool nolock = wrap::flock_errno != 0;
      EXPECT_EQ(out.find("Warning: no file locks") != std::string::npos, nolock) << out;
      if (nolock) {
        EXPECT_NE(out.find(" at the same time is not detected"), std::string::npos);
      }
      if (*c.said) {
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
      } else if (!nolock) {
        EXPECT_EQ(out, "");
      }
      write_file(tmp, kNew);
      if (c.meanwhile) c.meanwhile(d);
      wrap::calls.clear();
      bool ok = false;
      const std::string said = capture_stdout([&] { ok = outfile_commit(name.c_str()); });
      EXPECT_EQ(ok, c.committed) << said;
      if (*c.line) {
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_EQ(said.rfind("Failed to ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      } else {
        EXPECT_EQ(said, "");
      }
      // The moves of one rename (renameat2, a link, a plain rename) as one.
      std::vector<std::string> order;
      for (const std::string& call : wrap::calls) {
        const bool move = call == "rename" || call == "link";
        if (!move || order.empty() || order.back() != "move") order.push_back(move ? "move" : call);
      }
      if (ok) {
        EXPECT_EQ(file_text(name), kNew);
        // On disk before it replaces anything, and the directory after.
        const std::vector<std::string> expected = {"fsync file", "move", "fsync dir"};
        EXPECT_EQ(order, expected);
      } else if (said.find("kept as ") != std::string::npos) {
        // The file kept is on disk too, and its directory.
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), "fsync file");
        EXPECT_EQ(order.back(), "fsync dir");
      }
    }
    if (c.check) c.check(d);
    // Whatever came of it, no temporary of this run is left; one that is
    // not its own stays.
    outfile_discard();
    const bool left = exists(d + "/.veskvect.root.part") || exists(d + "/.sample.nt.part") ||
                      exists(d + "/.totpau.tbl.part");
    EXPECT_EQ(left, c.foreign);
    Outfile::reset_wraps();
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

// Where true, this process may replace a read-only file (root, or the
// capability to override permissions): only then is such a file replaced.
bool writes_read_only_files(const std::string& d) {
  const std::string f = d + "/probe";
  write_file(f, "");
  ::chmod(f.c_str(), 0444);
  const bool w = ::faccessat(AT_FDCWD, f.c_str(), W_OK, AT_EACCESS) == 0;
  ::unlink(f.c_str());
  return w;
}

// Runs F in a forked child, its standard output on /dev/null; the signal
// that ended it (0: it exited).
int signal_of_child(const std::function<void()>& f) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open("/dev/null", O_WRONLY);
    ::dup2(fd, 1);
    f();
    _exit(0);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  return WIFSIGNALED(st) ? WTERMSIG(st) : 0;
}

// A stop during the copy where nothing renames (here at the copy's sync):
// a signal that ends the run at once (a program stopping on its first
// signal) removes the partial copy; a kill cannot, but either way the
// complete temporary was marked first (read-only), so that the next run
// refuses to take it over and it stays whole.
TEST_F(Outfile, StopDuringTheCopyLeavesTheCompleteFile) {
  const std::string top = scratch_dir("outfile-copy");
  for (const int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string d = top + "/" + std::to_string(sig);
    fs::create_directories(d);
    const std::string name = d + "/veskvect.root";
    const int ended = signal_of_child([&] {
      runctl_catch_signals(false);
      const char* tmp = outfile_claim(name.c_str(), kOutfileReplaceRoot);
      if (!tmp) _exit(2);
      write_file(tmp, kNew);
      nothing_renames();
      wrap::on_file_sync = [sig](int before) {
        if (before == 1) ::raise(sig); // the copy's, after the temporary's
      };
      outfile_commit(name.c_str());
      _exit(3);
    });
    ASSERT_EQ(ended, sig);
    const std::string t = d + "/.veskvect.root.part";
    EXPECT_EQ(file_text(t), kNew);
    EXPECT_EQ(mode_of(t) & 0222, 0u);
    if (sig != SIGKILL) {
      EXPECT_FALSE(exists(d + "/veskvect.root.1"));
    }
    int stop = -1;
    const std::string out = capture_stdout(
        [&] { EXPECT_EQ(outfile_claim(name.c_str(), kOutfileReplaceRoot), nullptr); }, &stop);
    EXPECT_EQ(stop, 1);
    EXPECT_NE(out.find("(read-only: a complete file a run could not put in place"), std::string::npos)
        << out;
    EXPECT_EQ(file_text(t), kNew);
  }
}

// A read-only file replaced: the temporary stays writable while the run
// writes it, so that a run killed meanwhile leaves a temporary the next run
// takes over (not one that looks complete); the file put in place has the
// mode of the one it replaced.
TEST_F(Outfile, ReadOnlyFileReplacedThenAKill) {
  const std::string d = scratch_dir("outfile-readonly");
  if (!writes_read_only_files(d)) GTEST_SKIP() << "this user may not replace a read-only file";
  const std::string name = d + "/veskvect.root";
  write_file(name, "rootold");
  ::chmod(name.c_str(), 0444);
  const std::string t = d + "/.veskvect.root.part";
  const int ended = signal_of_child([&] {
    const char* tmp = outfile_claim(name.c_str(), kOutfileReplaceRoot);
    if (!tmp) _exit(2);
    write_file(tmp, "root, half written");
    ::raise(SIGKILL);
  });
  ASSERT_EQ(ended, SIGKILL);
  EXPECT_NE(mode_of(t) & 0200, 0u);
  const char* tmp = nullptr;
  int stop = -1;
  const std::string out =
      capture_stdout([&] { tmp = outfile_claim(name.c_str(), kOutfileReplaceRoot); }, &stop);
  EXPECT_EQ(stop, -1) << out;
  ASSERT_NE(tmp, nullptr) << out;
  EXPECT_NE(out.find("Warning: removed " + t + " (18 bytes)"), std::string::npos) << out;
  EXPECT_NE(mode_of(t) & 0200, 0u);
  write_file(tmp, kNew);
  bool ok = false;
  const std::string said = capture_stdout([&] { ok = outfile_commit(name.c_str()); });
  EXPECT_TRUE(ok) << said;
  EXPECT_EQ(file_text(name), kNew);
  EXPECT_EQ(mode_of(name), 0444u);
}

} // namespace
