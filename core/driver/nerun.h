// The run of a program, from its start to its end, the same for the four
// programs: standard streams, the program's own arguments, the cards and
// seed, the tables, the signal handlers and the claim of the output, in
// this order; at the end the close, the commit and the interrupted run.
#pragma once

#include "core/base/outfile.h"

// What a program's run is made of.
struct NerunProgram {
  const char* output; // the output's name, unless `arguments` gives one
  OutfileRule rule;   // what the output may replace
  bool model;         // fills the model record (nefillmodel)
  bool tables;        // reads the mode-selection tables before the work
  bool finish_event;  // a signal ends the run after the event in progress
                      // (false: at once, nothing written)
  // The program's own command-line arguments, read after the standard
  // streams and before the cards; returns the output name (null: `output`).
  // May be null.
  const char* (*arguments)(int argc, char** argv);
};

// Starts the run of PROG.  Returns the temporary to write the output to
// (for kOutfileReplaceRoot also where the ROOT layer writes the file of
// that name); null after a line when it cannot be made, the caller's own
// line and stop to follow.  Refusals stop the run here.
const char* nerun_start(int argc, char** argv, const NerunProgram& prog);

// The output name of the run started.
const char* nerun_output();

// After an event (flushed first when FLUSH): stops the run (status 1) when
// a write to standard output has failed, unless a stop signal came, which
// may have ended the log's reader too (a pipe to tee or gzip signalled with
// the group): the run then ends with its events, and its stop says the log
// is incomplete.  A log on a pipe that failed first waits a second for the
// signal (the reader signalled a moment before this program).
void nerun_check_stdout(bool flush = false);

// Ends the run whose output holds EVENTS entries.  CLOSE writes and closes
// the output and returns false after its own line (stop 1).  Then the
// output is put in place (after standard output is checked, as in
// nerun_check_stdout) and the run ends with status 0, or 128 + the signal
// number for an interrupted run, with its line.  An interrupted run that
// wrote no event leaves the earlier file as it was and makes none.  Where a
// signal ends the run after the event (finish_event), no signal from the
// close on ends it before its file is in place.
[[noreturn]] void nerun_finish(int events, bool (*close)());
