#include "core/base/runctl.h"

#include <fcntl.h>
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

namespace {

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_finish = 1;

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

void on_signal(int sig) {
  if (g_finish) {
    if (g_signal == 0) {
      const int saved = errno;
      g_signal = sig;
      put(signal_name(sig));
      put(": the run ends after the event in progress\n");
      errno = saved;
      return;
    }
    if (sig == SIGXCPU) return; // the limit's repeat, not a second request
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

int runctl_interrupted() { return g_signal; }

bool runctl_stop_requested() { return g_signal != 0; }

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
