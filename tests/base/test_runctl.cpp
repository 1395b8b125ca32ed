// The start-up and the signal policy of a run, each case in a forked child
// (handlers and descriptors are the process's own): closed standard
// descriptors reopened, signals ignored at start left ignored, SIGXCPU's
// repeats and a signal's repeat within a second (the window set by its test
// seam), a signal while the file is written out, the wait for a signal
// after a failure, a log nobody reads cut after a signal, the
// acknowledgement, and a C++ exception that ends the program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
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

  // SIGTERM after SIGXCPU, past the repeat window (none here): a second
  // signal.
  c = in_child([&name] {
    runctl_set_repeat_window(0);
    runctl_catch_signals(true);
    if (!outfile_claim(name.c_str(), kOutfileReplaceRoot)) return 2;
    ::raise(SIGXCPU);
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
// six it is: no second line, the run goes on.  Past the window (none here,
// by the test seam), a second signal ends the process by it and removes the
// temporary; SIGXCPU never does, nor any once the file is being written
// out.  The cases run side by side.
TEST(Runctl, RepeatWithinASecondIsNotASecondSignal) {
  struct Case {
    int first, second;
    bool within;    // the second within the window, else past it
    bool finishing; // the file being written out before the second
    bool ends;      // the second ends the process
  };
  const Case cases[] = {
      {SIGTERM, SIGTERM, true, false, false},  {SIGINT, SIGTERM, true, false, false},
      {SIGHUP, SIGINT, true, false, false},    {SIGXCPU, SIGHUP, true, false, false},
      {SIGUSR1, SIGUSR2, true, false, false},  {SIGTERM, SIGUSR1, true, false, false},
      {SIGTERM, SIGTERM, false, false, true},  {SIGINT, SIGHUP, false, false, true},
      {SIGUSR2, SIGTERM, false, false, true},  {SIGTERM, SIGUSR1, false, false, true},
      {SIGTERM, SIGXCPU, false, false, false}, {SIGTERM, SIGTERM, false, true, false},
      {SIGUSR1, SIGINT, false, true, false},
  };
  const std::string d = scratch_dir("runctl-repeat");
  std::vector<Started> started;
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case c = cases[k];
    const std::string name = d + "/out" + std::to_string(k) + ".root";
    started.push_back(start_child([c, name] {
      // Within: a window of a minute, so that a loaded machine does not
      // matter.
      runctl_set_repeat_window(c.within ? 60000 : 0);
      runctl_catch_signals(true);
      if (!outfile_claim(name.c_str(), kOutfileReplaceRoot)) return 2;
      ::raise(c.first);
      if (c.finishing) runctl_finishing();
      ::raise(c.second);
      return runctl_interrupted() == c.first ? 0 : 1;
    }));
  }
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const Child r = end_child(started[k]);
    const std::string what = std::string(strsignal(c.first)) + ", then " + strsignal(c.second) +
                             (c.within ? " within the window" : " past it") +
                             (c.finishing ? ", the file being written out" : "");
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
  for (int ignored : {SIGHUP, SIGINT, SIGTERM, SIGXCPU, SIGUSR1, SIGUSR2}) {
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

// Each of the six stop signals is acknowledged by its name and recorded;
// the other signals keep their default action.
TEST(Runctl, EachStopSignalIsAcknowledgedByName) {
  const std::pair<int, const char*> stops[] = {{SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"},
                                               {SIGHUP, "SIGHUP"},   {SIGXCPU, "SIGXCPU"},
                                               {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}};
  for (const auto& [sig, name] : stops) {
    const Child c = in_child([sig = sig] {
      runctl_catch_signals(true);
      ::raise(sig);
      return runctl_interrupted() == sig ? 0 : 1;
    });
    EXPECT_EQ(c.signal, 0) << name;
    EXPECT_EQ(c.status, 0) << name;
    EXPECT_EQ(c.err, std::string(name) + ": the run ends, without the event in progress\n");
  }
  const Child c = in_child([] {
    runctl_catch_signals(true);
    for (int sig : {SIGQUIT, SIGALRM, SIGPWR, SIGVTALRM, SIGPROF}) {
      struct sigaction sa;
      if (::sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler != SIG_DFL) return sig;
    }
    return 0;
  });
  EXPECT_EQ(c.status, 0) << "signal " << c.status << " no longer at its default";
}

// The wait for a stop signal after a failure: it ends as the signal comes
// (sent here by another process), or after the window without one.
TEST(Runctl, AwaitStopEndsWithTheSignalOrTheWindow) {
  Child c = in_child([] {
    runctl_set_repeat_window(60000);
    runctl_catch_signals(true);
    const pid_t self = ::getpid();
    if (::fork() == 0) {
      ::kill(self, SIGTERM);
      _exit(0);
    }
    return runctl_await_stop() && runctl_interrupted() == SIGTERM ? 0 : 1;
  });
  EXPECT_EQ(c.status, 0);
  c = in_child([] {
    runctl_set_repeat_window(20);
    runctl_catch_signals(true);
    return runctl_await_stop() ? 1 : 0;
  });
  EXPECT_EQ(c.status, 0);
}

// Fills the pipe whose write end is FD, blocking descriptor as it is.
void fill_pipe(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::fcntl(fd, F_SETFL, flags);
}

// Status of PID once it ends, within about 30 s; -1 (and PID killed) when
// it does not.
int end_within(pid_t pid) {
  for (int i = 0; i < 3000; ++i) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

// After a stop signal a log nobody reads does not hold the run: a write
// waiting on the full pipe of standard output fails once the pipe has not
// moved for most of the repeat window (500 ms here), and so does every
// later one; standard error into the same pipe (2>&1), where the
// acknowledgement itself waits, is cut with it.  It is cut before the
// window ends, so that the run can end with its file before a second
// signal could end it: one right after the cut is still the first one's
// repeat.  A pipe that is read is not cut.
TEST(Runctl, LogNobodyReadsIsCutAfterASignal) {
  for (const bool err_too : {false, true}) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    fill_pipe(p[1]);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(p[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(err_too ? p[1] : null, 2);
      ::close(p[0]);
      ::close(p[1]);
      runctl_streams();
      runctl_set_repeat_window(500);
      runctl_catch_signals(true);
      ::raise(SIGTERM);
      std::fputs(std::string(100000, 'y').c_str(), stdout);
      std::fflush(stdout);
      const bool failed = std::ferror(stdout);
      ::raise(SIGTERM); // within the window: a repeat
      std::clearerr(stdout);
      std::fputs("more\n", stdout);
      std::fflush(stdout);
      _exit(failed && std::ferror(stdout) && runctl_interrupted() == SIGTERM ? 0 : 1);
    }
    ::close(p[1]);
    EXPECT_EQ(end_within(pid), 0) << (err_too ? "2>&1" : "standard error apart");
    ::close(p[0]);
  }

  // Read as it comes: every byte arrives.
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(p[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(p[0]);
    ::close(p[1]);
    runctl_streams();
    runctl_set_repeat_window(100);
    runctl_catch_signals(true);
    ::raise(SIGTERM);
    for (int i = 0; i < 130; ++i) {
      std::fputs(std::string(10000, 'z').c_str(), stdout);
      if (i % 4 == 0) ::usleep(10000); // longer than the window, the watch looking
    }
    _exit(std::fflush(stdout) == 0 ? 0 : 1);
  }
  ::close(p[1]);
  size_t got = 0;
  char buf[65536];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) got += static_cast<size_t>(n);
  ::close(p[0]);
  EXPECT_EQ(end_within(pid), 0);
  EXPECT_EQ(got, 1300000u);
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
