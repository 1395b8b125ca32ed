#include "core/base/runctl.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/base/outfile.h"
#include "deps/cern/fortran.h"

volatile sig_atomic_t runctl_detail::recorded = 0;

namespace {

volatile sig_atomic_t& g_signal = runctl_detail::recorded;
volatile sig_atomic_t g_finish = 1;
volatile sig_atomic_t g_finishing = 0; // the file is being written out
// When the first signal was taken (monotonic clock, once its line is
// out); the handler runs with the stop signals blocked.
struct timespec g_first = {0, 0};

// A stop signal within this time of the first is the same request again: a
// job wrapper forwarding the group's signal, a process group signalled twice.
long long g_repeat_ns = 1000000000LL;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU, SIGUSR1, SIGUSR2};

// The watch on a log nobody reads: from the first signal on, the content
// of the pipe on standard output is looked at kLooks times in each repeat
// window; when the first kCutLook looks all find it unchanged and not
// empty, its reader reads no more, and it is cut then, before the window
// ends: the run ends with its file before a second signal could end it.
constexpr int kLooks = 5;
constexpr int kCutLook = 4;
volatile sig_atomic_t g_still = 0; // looks in a row that found it unchanged
int g_last_bytes = -1;             // what the last look found in it

const char* signal_name(int sig) {
  switch (sig) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  case SIGHUP:
    return "SIGHUP";
  case SIGXCPU:
    return "SIGXCPU";
  case SIGUSR1:
    return "SIGUSR1";
  case SIGUSR2:
    return "SIGUSR2";
  default:
    return "a signal";
  }
}

void put(const char* s) {
  size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t w = ::write(2, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}

// True when NOW lies within the repeat window of the first signal.
bool soon_after_first(const struct timespec& now) {
  const long long ns = static_cast<long long>(now.tv_sec - g_first.tv_sec) * 1000000000LL +
                       (now.tv_nsec - g_first.tv_nsec);
  return ns >= 0 && ns < g_repeat_ns;
}

void stop_watch() {
  const struct itimerval off = {{0, 0}, {0, 0}};
  ::setitimer(ITIMER_REAL, &off, nullptr);
}

// Puts standard output on a pipe without a reader, and standard error too
// when it is the pipe OUT of standard output: a write waiting there fails
// when it is restarted after the handler, and so does every later one.
void cut_log(const struct stat& out) {
  int p[2];
  if (::pipe(p) != 0) return;
  ::close(p[0]);
  struct stat err;
  const bool same = ::fstat(2, &err) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino;
  ::dup2(p[1], 1);
  if (same) ::dup2(p[1], 2);
  ::close(p[1]);
}

// One look of the watch (SIGALRM): a pipe on standard output whose content
// has not moved for about a second is cut.
void on_watch(int) {
  const int saved = errno;
  struct stat st;
  int bytes = 0;
  if (::fstat(1, &st) != 0 || !S_ISFIFO(st.st_mode) || ::ioctl(1, FIONREAD, &bytes) != 0) {
    stop_watch();
  } else {
    g_still = bytes > 0 && bytes == g_last_bytes ? g_still + 1 : 0;
    g_last_bytes = bytes;
    if (g_still >= kCutLook - 1) {
      cut_log(st);
      stop_watch();
    }
  }
  errno = saved;
}

// Starts the watch when standard output is a pipe.  A write restarted
// after a look goes on where it was.
void start_watch() {
  struct stat st;
  if (::fstat(1, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_watch;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  const long long us = g_repeat_ns / 1000 / kLooks;
  if (us <= 0 || ::sigaction(SIGALRM, &sa, nullptr) != 0) return;
  const struct timeval look = {static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  const struct itimerval every = {look, look};
  ::setitimer(ITIMER_REAL, &every, nullptr);
}

void on_signal(int sig) {
  if (g_finish) {
    const int saved = errno;
    struct timespec now;
    const bool timed = ::clock_gettime(CLOCK_MONOTONIC, &now) == 0;
    if (g_signal == 0) {
      g_signal = sig;
      start_watch(); // before the line, which may wait on the same pipe
      put(signal_name(sig));
      put(": the run ends, without the event in progress\n");
      // The window starts once the line is out: a repeat held meanwhile
      // (the stop signals are blocked here) is still the first one again.
      if (timed) ::clock_gettime(CLOCK_MONOTONIC, &g_first);
      errno = saved;
      return;
    }
    // SIGXCPU is the limit's repeat, every CPU second past it; any stop
    // signal soon after the first is the first one again; once the file is
    // being written out, no signal throws it away.
    if (sig == SIGXCPU || g_finishing || (timed && soon_after_first(now))) {
      errno = saved;
      return;
    }
  }
  outfile_discard();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_terminate() {
  outfile_discard();
  const char* what = nullptr;
  if (std::exception_ptr p = std::current_exception()) {
    try {
      std::rethrow_exception(p);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = "an exception of no standard type";
    }
  }
  std::fflush(stdout);
  put(program_invocation_short_name);
  if (what) {
    put(": ended by a C++ exception: ");
    put(what);
    put("\n");
  } else {
    put(": ended by std::terminate without an exception\n");
  }
  std::abort();
}

} // namespace

void runctl_streams() {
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

void runctl_catch_signals(bool finish) {
  g_finish = finish ? 1 : 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART; // a write is not cut short by the signal
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
  for (int sig : kSignals) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

void runctl_abandon() { throw RunctlAbandon{}; }

void runctl_finishing() { g_finishing = 1; }

bool runctl_await_stop() {
  struct timespec now;
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return g_signal != 0;
  const long long end = now.tv_sec * 1000000000LL + now.tv_nsec + g_repeat_ns;
  while (g_signal == 0) {
    if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) break;
    const long long left = end - (now.tv_sec * 1000000000LL + now.tv_nsec);
    if (left <= 0) break;
    // In slices: a signal between the look and the sleep waits one slice.
    const struct timespec slice = {0, static_cast<long>(left < 10000000LL ? left : 10000000LL)};
    ::nanosleep(&slice, nullptr);
  }
  return g_signal != 0;
}

int runctl_interrupted() { return g_signal; }

void runctl_set_interrupted(int sig) { g_signal = sig; }

void runctl_set_repeat_window(long ms) { g_repeat_ns = static_cast<long long>(ms) * 1000000LL; }

void runctl_stop_if_interrupted(const char* name, int events, bool put_in_place) {
  const int sig = g_signal;
  if (sig == 0) return;
  const std::string head = std::string("Interrupted by ") + signal_name(sig);
  if (put_in_place)
    fort_line(head + ": " + name + " holds " + std::to_string(events) +
              (events == 1 ? " event" : " events"));
  else
    fort_line(head + " before the first event: " + name + " is left as it was");
  fort_stop(128 + sig);
}
