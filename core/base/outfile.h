// Output files put in place whole.  A program writes each output under a
// temporary name in the target's directory (".NAME.part"), locked against
// other runs for as long as the process lives, and renames it over the
// target only when it is complete and closed; every stop before that
// removes the temporary, so a refused, failed, concurrent or interrupted
// run leaves each existing file as it was.  Also the start-up of the
// programs (standard descriptors, size-limit and pipe signals) and the
// handling of SIGINT, SIGTERM and SIGHUP.
#pragma once

// What may stand under an output name.
enum OutfileKind {
  kOutfileRoot = 0, // a ROOT file, which the new one replaces
  kOutfileNew = 1,  // nothing: an existing file is never replaced
};

// Start-up of a program, before any file is opened: descriptors 0, 1 and 2
// that are closed are opened on /dev/null; SIGXFSZ and SIGPIPE are ignored,
// so that a file-size limit or a closed pipe is a write error.
void outfile_start();

// Claims NAME as an output of this run and returns the temporary to write
// it to (kept until the run ends).  Refused with one line and stop 1: NAME
// is being written by another run, or exists and is not a ROOT file
// (kOutfileRoot) or exists at all (kOutfileNew).  Null, after a line saying
// why, when NAME is a directory or the temporary cannot be created: the
// caller adds its own line and stops.  A device or pipe under NAME (e.g.
// /dev/null) is returned as it is, written directly.
const char* outfile_claim(const char* name, OutfileKind kind);

// Puts the temporary of NAME in place (nothing to do for a name written
// directly); false with a line naming both when it cannot be (the temporary
// is then removed).
bool outfile_commit(const char* name);

// Removes every temporary not yet put in place (run at every exit).
void outfile_discard();

// Catches SIGINT, SIGTERM and SIGHUP.  FINISH true: the first signal is
// only recorded (the event loop ends after the event in progress, see
// outfile_interrupted), a second one removes the temporaries and ends the
// process by that signal; FINISH false: the first one does so at once.
void outfile_catch_signals(bool finish);

// The signal recorded by outfile_catch_signals(true), 0 when none came.
int outfile_interrupted();

// The name of signal SIG for messages ("SIGTERM").
const char* outfile_signal_name(int sig);

// After an interrupted run has put NAME in place: the line saying so, with
// the EVENTS the file holds, and the stop with 128 + the signal number.
// Returns at once when no signal came.
void outfile_stop_if_interrupted(const char* name, int events);

// Test seam: forgets every claim (closing its lock) without touching files.
void outfile_reset();
