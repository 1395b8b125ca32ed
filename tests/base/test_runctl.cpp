// The start-up and the signal policy of a run, each case in a forked child
// (handlers and descriptors are the process's own): closed standard
// descriptors reopened, signals ignored at start left ignored, SIGXCPU's
// repeats and a signal's repeat within a second, the acknowledgement, and a
// C++ exception that ends the program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/base/outfile.h"
#include "core/base/runctl.h"
#include "tests/support/support.h"

namespace {

struct Child {
  int status = -1; // exit status, -1 when ended by a signal
  int signal = 0;
  std::string err; // its standard error
};

// A child started by start_child: its pid and the read end of its
// standard error.
struct Started {
  pid_t pid = -1;
  int err = -1;
};

// Starts F in a child whose standard error is read back by end_child; F's
// return is the exit status.
Started start_child(const std::function<int()>& f) {
  int pe[2];
  Started s;
  if (::pipe(pe) != 0) return s;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pe[0]);
    ::dup2(pe[1], 2);
    ::close(pe[1]);
    const int fd = ::open("/dev/null", O_WRONLY);
    ::dup2(fd, 1);
    ::close(fd);
    _exit(f());
  }
  ::close(pe[1]);
  s.pid = pid;
  s.err = pe[0];
  return s;
}

// Waits for the child S and reads back what it wrote to standard error.
Child end_child(const Started& s) {
  Child c;
  if (s.pid < 0) return c;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(s.err, buf, sizeof buf)) > 0) c.err.append(buf, static_cast<size_t>(n));
  ::close(s.err);
  int st = 0;
  ::waitpid(s.pid, &st, 0);
  if (WIFEXITED(st)) c.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) c.signal = WTERMSIG(st);
  return c;
}

Child in_child(const std::function<int()>& f) { return end_child(start_child(f)); }

bool on_dev_null(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A closed standard descriptor is opened on /dev/null, so that no file the
// program opens later becomes its standard input, output or error.
TEST(Runctl, ClosedStandardDescriptorsOpenOnDevNull) {
  for (int fd = 0; fd <= 2; ++fd) {
    const Child c = in_child([fd] {
      ::close(fd);
      runctl_streams();
      const int next = ::open("/proc/self/status", O_RDONLY);
      return next > 2 && on_dev_null(fd) ? 0 : 1;
    });
    EXPECT_EQ(c.status, 0) << "descriptor " << fd;
  }
}

// The first signal is recorded and acknowledged once; SIGXCPU again (the
// CPU-time limit repeats it every second) is not a second signal; a second
// SIGTERM ends the process by it and removes the temporary.
TEST(Runctl, FirstSignalRecordedAndXcpuRepeatsIgnored) {
  const std::string d = scratch_dir("runctl");
  const std::string name = d + "/veskvect.root";
  Child c = in_child([] {
    runctl_catch_signals(true);
    ::raise(SIGXCPU);
    ::raise(SIGXCPU);
    ::raise(SIGXCPU);
    return runctl_interrupted() == SIGXCPU && runctl_stop_requested() ? 0 : 1;
  });
  EXPECT_EQ(c.signal, 0);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.err, "SIGXCPU: the run ends, without the event in progress\n");

  // SIGTERM 1.5 s after SIGXCPU: a second signal.
  c = in_child([&name] {
    runctl_catch_signals(true);
    if (!outfile_claim(name.c_str(), kOutfileReplaceRoot)) return 2;
    ::raise(SIGXCPU);
    ::usleep(1500000);
    ::raise(SIGTERM);
    return 0;
  });
  EXPECT_EQ(c.signal, SIGTERM);
  EXPECT_EQ(count(c.err, "the run ends, without the event in progress"), 1u) << c.err;
  EXPECT_FALSE(std::filesystem::exists(d + "/.veskvect.root.part"));

  // Ending at once: the first signal removes the temporary, nothing said.
  c = in_child([&name] {
    runctl_catch_signals(false);
    if (!outfile_claim(name.c_str(), kOutfileReplaceRoot)) return 2;
    ::raise(SIGINT);
    return 0;
  });
  EXPECT_EQ(c.signal, SIGINT);
  EXPECT_EQ(c.err, "");
  EXPECT_FALSE(std::filesystem::exists(d + "/.veskvect.root.part"));
}

// A stop signal within a second of the first (a wrapper forwarding the
// group's signal, a group signalled twice) is its repeat, whichever of the
// four it is: no second line, the run goes on.  Later, a second signal ends
// the process by it and removes the temporary; SIGXCPU never does.  The
// cases run side by side.
TEST(Runctl, RepeatWithinASecondIsNotASecondSignal) {
  struct Case {
    int first, second;
    int after_ms; // between the two
    bool ends;    // the second ends the process
  };
  const Case cases[] = {
      {SIGTERM, SIGTERM, 10, false},   {SIGINT, SIGTERM, 10, false},   {SIGHUP, SIGINT, 10, false},
      {SIGXCPU, SIGHUP, 10, false},    {SIGTERM, SIGTERM, 1500, true}, {SIGINT, SIGHUP, 1500, true},
      {SIGTERM, SIGXCPU, 1500, false},
  };
  const std::string d = scratch_dir("runctl-repeat");
  std::vector<Started> started;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case c = cases[k];
    const std::string name = d + "/out" + std::to_string(k) + ".root";
    started.push_back(start_child([c, name] {
      runctl_catch_signals(true);
      if (!outfile_claim(name.c_str(), kOutfileReplaceRoot)) return 2;
      ::raise(c.first);
      ::usleep(static_cast<useconds_t>(c.after_ms) * 1000);
      ::raise(c.second);
      return runctl_interrupted() == c.first ? 0 : 1;
    }));
  }
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const Child r = end_child(started[k]);
    const std::string what = std::string(strsignal(c.first)) + ", then " + strsignal(c.second) +
                             " " + std::to_string(c.after_ms) + " ms later";
    EXPECT_EQ(r.signal, c.ends ? c.second : 0) << what;
    EXPECT_EQ(r.status, c.ends ? -1 : 0) << what;
    EXPECT_EQ(count(r.err, "the run ends, without the event in progress"), 1u)
        << what << ": " << r.err;
    EXPECT_EQ(std::filesystem::exists(d + "/.out" + std::to_string(k) + ".root.part"), !c.ends)
        << what;
  }
}

// A signal ignored when the program starts (nohup, a shell's background
// job, trap '') stays ignored; the others are caught.
TEST(Runctl, SignalsIgnoredAtStartStayIgnored) {
  for (int ignored : {SIGHUP, SIGINT, SIGTERM, SIGXCPU}) {
    const Child c = in_child([ignored] {
      std::signal(ignored, SIG_IGN);
      runctl_catch_signals(true);
      ::raise(ignored);
      if (runctl_interrupted() != 0) return 1;
      struct sigaction sa;
      ::sigaction(ignored, nullptr, &sa);
      if (sa.sa_handler != SIG_IGN) return 2;
      const int other = ignored == SIGTERM ? SIGINT : SIGTERM;
      ::raise(other);
      return runctl_interrupted() == other ? 0 : 3;
    });
    EXPECT_EQ(c.signal, 0) << ignored;
    EXPECT_EQ(c.status, 0) << ignored;
  }
}

[[noreturn]] void out_of_memory() noexcept(false) { throw std::bad_alloc(); }
void ends_by_exception() noexcept { out_of_memory(); }

// A C++ exception that ends the program is named in one line on standard
// error, and the temporaries go.
TEST(Runctl, ExceptionThatEndsTheProgramIsNamed) {
  const std::string d = scratch_dir("runctl-terminate");
  const std::string name = d + "/veskvect.root";
  const Child c = in_child([&name] {
    runctl_streams();
    if (!outfile_claim(name.c_str(), kOutfileReplaceRoot)) return 2;
    ends_by_exception();
    return 0;
  });
  EXPECT_EQ(c.signal, SIGABRT);
  EXPECT_EQ(c.err, std::string(program_invocation_short_name) +
                       ": ended by a C++ exception: std::bad_alloc\n");
  EXPECT_FALSE(std::filesystem::exists(d + "/.veskvect.root.part"));
}

} // namespace
