// The run of a program: its standard streams at start, and what ends it
// early.  SIGINT, SIGTERM, SIGHUP, SIGXCPU (the soft CPU-time limit of
// batch systems) and SIGUSR1 and SIGUSR2 (a batch system's warning before
// its time limit or a suspend) either end the run after the event in
// progress, with the file of the events so far put in place, or end it at
// once; a signal that was ignored when the program started stays ignored
// (nohup, a shell's background job).
#pragma once

#include <csignal>

// Start-up of a program, before any file is opened: descriptors 0, 1 and 2
// that are closed are opened on /dev/null; SIGXFSZ and SIGPIPE are ignored,
// so that a file-size limit or a closed pipe is a write error; a C++
// exception that ends the program removes the temporaries and is named in
// one line on standard error.
void runctl_streams();

// Catches the six stop signals, leaving alone those ignored at start.
// FINISH true: the first signal is recorded (see runctl_interrupted) and
// acknowledged in one line on standard error; a second one removes the
// temporaries and ends the process by that signal, except SIGXCPU, which
// the kernel repeats every CPU second past the limit, any of the six within
// a second of the first (its repeat: a job wrapper forwarding the group's
// signal, a group signalled twice), and any once runctl_finishing was
// called.  From the first signal on, a log that nobody reads does not hold
// the run: when standard output is a pipe whose content has not moved for
// most of that second, it is cut before the second ends (every write to it
// fails from then on, and standard error too when it goes into the same
// pipe).  FINISH false: the
// first one removes the temporaries and ends the process.
void runctl_catch_signals(bool finish);

// The last event is written: from here no signal ends the process (a
// first one is still recorded and acknowledged), so that the file of the
// run is put in place, or kept, whatever comes while it is written out.
void runctl_finishing();

// Waits at most a second (the repeat window) for a stop signal; true when
// one has been recorded.  For a failure that the job's stop signal may
// cause a moment before this program's own (a log's reader that died by
// it): a failure followed by the signal counts as one after it.
bool runctl_await_stop();

// The signal recorded by runctl_catch_signals(true), 0 when none came.
int runctl_interrupted();

namespace runctl_detail {
extern volatile sig_atomic_t recorded; // the signal recorded, 0 when none came
} // namespace runctl_detail

// True once a stop signal has been recorded.  The event loop asks it between
// events; long loops inside an event call runctl_poll instead.
inline bool runctl_stop_requested() { return runctl_detail::recorded != 0; }

// What runctl_poll throws on a stop signal: the event in progress is
// abandoned.  Of no standard exception type, so that only the event loop
// (runctl_event) catches it.
struct RunctlAbandon {};

// Throws RunctlAbandon.
[[noreturn]] void runctl_abandon();

// One poll of a long loop: returns at once when no stop signal came, else
// abandons the event in progress, so that the run ends soon even inside an
// event and nothing that would follow a give-up is printed.  Draws no
// random number; one load, cheap enough for every trial.
inline void runctl_poll() {
  if (runctl_detail::recorded != 0) runctl_abandon();
}

// Runs WORK, the generation of one event; false when a stop signal
// abandoned it (the event is dropped).
template <class Work> bool runctl_event(Work&& work) {
  try {
    work();
  } catch (const RunctlAbandon&) {
    return false;
  }
  return true;
}

// Test seam: records SIG as runctl_catch_signals(true) would on its first
// signal, without a line (0 clears it).
void runctl_set_interrupted(int sig);

// Test seam: the repeat window of runctl_catch_signals, runctl_await_stop
// and the watch on the log, in milliseconds (1000 by default; 0: every
// later signal is a second one, runctl_await_stop does not wait, and no
// log is cut).
void runctl_set_repeat_window(long ms);

// When a signal was recorded: the line saying what NAME holds (EVENTS, the
// file put in place when PUT_IN_PLACE, else left as it was) and the stop
// with 128 + the signal number.  Returns at once when no signal came.
void runctl_stop_if_interrupted(const char* name, int events, bool put_in_place);
