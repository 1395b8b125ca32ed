#include "core/driver/nerun.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/driver/cards.h"
#include "core/driver/model.h"
#include "core/driver/modsel.h"
#include "deps/cern/fortran.h"
#include "deps/root/TFile.h"

namespace {
const char* g_output = "";
bool g_root = false; // the output is written through the ROOT layer
bool g_finish_event = false; // a signal ends the run after the event

// True when standard output is a pipe or a socket: its reader may be a
// process of the same job, ended by the job's signal a moment before this
// program gets its own.
bool log_on_pipe() {
  struct stat st;
  return ::fstat(1, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}
} // namespace

const char* nerun_start(int argc, char** argv, const NerunProgram& prog) {
  runctl_streams();
  const char* name = prog.arguments ? prog.arguments(argc, argv) : nullptr;
  g_output = name ? name : prog.output;
  // Cards, seed and tables are read and checked before the output is
  // touched; a signal from here on finds the handlers.
  necard_set_args(argc, argv);
  necard();
  necardev();
  // The programs that make events say when they are asked for none.
  if (prog.finish_event && nevccard.nevtevct == 0)
    fort_print({"NECARDEV : NEVT = 0 (no EVCT-NEVT card, or 0): no events are generated"});
  if (prog.model) nefillmodel();
  if (prog.tables) nemodsel_load_tables();
  g_finish_event = prog.finish_event;
  runctl_catch_signals(prog.finish_event);
  const char* tmp = outfile_claim(g_output, prog.rule);
  g_root = tmp && prog.rule == kOutfileReplaceRoot;
  if (g_root) vroot_set_write_path(g_output, tmp);
  return tmp;
}

const char* nerun_output() { return g_output; }

void nerun_check_stdout(bool flush) {
  if (flush) std::fflush(stdout);
  // A log on a pipe that fails a moment before the stop signal counts as
  // failing after it: tee or gzip signalled first, by the job's signal.
  if (std::ferror(stdout) && !runctl_interrupted() && g_finish_event && log_on_pipe())
    runctl_await_stop();
  if (!runctl_interrupted()) fort_check_stdout(false);
}

void nerun_finish(int events, bool (*close)()) {
  if (events == 0 && runctl_interrupted()) {
    // Nothing to keep: the earlier file stays.
    outfile_discard();
    runctl_stop_if_interrupted(g_output, 0, false);
  }
  // The last event is written: from here the file is put in place (or
  // kept) whatever signal comes.
  if (g_finish_event) runctl_finishing();
  if (!close()) fort_stop(1);
  if (g_root) vroot_set_write_path(g_output, nullptr);
  nerun_check_stdout(true);
  if (!outfile_commit(g_output)) {
    // Kept whole under another name after a signal: the signal's ending.
    if (*outfile_kept()) runctl_stop_if_interrupted(outfile_kept(), events, true);
    fort_stop(1);
  }
  runctl_stop_if_interrupted(g_output, events, true);
  fort_stop(0);
}
