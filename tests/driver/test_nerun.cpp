// The end of an interrupted run, in a forked child: with one event the file
// is put in place and the line reads "1 event"; with none the earlier file
// stays and no new one is made.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/driver/nerun.h"
#include "deps/cern/fortran.h"
#include "tests/support/child_run.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;

namespace {

const char* g_tmp = nullptr;

bool close_ok() {
  std::ofstream(g_tmp, std::ios::binary) << "root: the new file";
  return true;
}

struct Ended {
  int status = -1;
  std::string out;
};

// In a child in DIR: starts a run writing out.root, takes SIGTERM, and
// ends it with EVENTS written.
Ended interrupted_run(const std::string& dir, int events) {
  const std::string log = dir + "/log.txt";
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::close(fd);
    fort_set_stop_handler(nullptr);
    ::setenv("RANFILE", "seed.dat", 1);
    char a0[] = "run", a1[] = "run.card";
    char* argv[] = {a0, a1, nullptr};
    const NerunProgram prog = {"out.root", kOutfileReplaceRoot, false, false, true, nullptr};
    g_tmp = nerun_start(2, argv, prog);
    if (!g_tmp) _exit(125);
    ::raise(SIGTERM);
    nerun_finish(events, close_ok);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  Ended e;
  if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
  e.out = file_text(log);
  return e;
}

TEST(Nerun, InterruptedRunKeepsItsEventsOrTheEarlierFile) {
  const std::string d = scratch_dir("nerun");
  fs::copy_file(source_path("examples/seed.dat"), d + "/seed.dat");
  std::ofstream(d + "/run.card") << example_card_with({});
  std::ofstream(d + "/out.root", std::ios::binary) << "root: the earlier file";

  Ended e = interrupted_run(d, 0);
  EXPECT_EQ(e.status, 128 + SIGTERM);
  EXPECT_EQ(last_line(e.out), "Interrupted by SIGTERM before the first event: out.root is left as it was");
  EXPECT_EQ(file_text(d + "/out.root"), "root: the earlier file");
  EXPECT_FALSE(fs::exists(d + "/.out.root.part"));

  e = interrupted_run(d, 1);
  EXPECT_EQ(e.status, 128 + SIGTERM);
  EXPECT_EQ(last_line(e.out), "Interrupted by SIGTERM: out.root holds 1 event");
  EXPECT_EQ(file_text(d + "/out.root"), "root: the new file");
  EXPECT_FALSE(fs::exists(d + "/.out.root.part"));

  e = interrupted_run(d, 2);
  EXPECT_EQ(last_line(e.out), "Interrupted by SIGTERM: out.root holds 2 events");
}

} // namespace
