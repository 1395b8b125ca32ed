#include "core/base/runctl.h"

#include <fcntl.h>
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
// When the first signal came (monotonic clock), written by the handler
// before g_signal; the handler runs with the four signals blocked.
struct timespec g_first = {0, 0};

// A stop signal within this time of the first is the same request again: a
// job wrapper forwarding the group's signal, a process group signalled twice.
constexpr long long kRepeatNs = 1000000000LL;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU};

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

// True when NOW lies within kRepeatNs of the first signal.
bool soon_after_first(const struct timespec& now) {
  const long long ns = static_cast<long long>(now.tv_sec - g_first.tv_sec) * 1000000000LL +
                       (now.tv_nsec - g_first.tv_nsec);
  return ns >= 0 && ns < kRepeatNs;
}

void on_signal(int sig) {
  if (g_finish) {
    const int saved = errno;
    struct timespec now;
    const bool timed = ::clock_gettime(CLOCK_MONOTONIC, &now) == 0;
    if (g_signal == 0) {
      if (timed) g_first = now;
      g_signal = sig;
      put(signal_name(sig));
      put(": the run ends, without the event in progress\n");
      errno = saved;
      return;
    }
    // SIGXCPU is the limit's repeat, every CPU second past it; any stop
    // signal soon after the first is the first one again.
    if (sig == SIGXCPU || (timed && soon_after_first(now))) {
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

int runctl_interrupted() { return g_signal; }

void runctl_set_interrupted(int sig) { g_signal = sig; }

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
