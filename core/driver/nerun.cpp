#include "core/driver/nerun.h"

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
  runctl_catch_signals(prog.finish_event);
  const char* tmp = outfile_claim(g_output, prog.rule);
  g_root = tmp && prog.rule == kOutfileReplaceRoot;
  if (g_root) vroot_set_write_path(g_output, tmp);
  return tmp;
}

const char* nerun_output() { return g_output; }

void nerun_check_stdout(bool flush) {
  if (!runctl_interrupted())
    fort_check_stdout(flush);
  else if (flush)
    fort_stdout_ok();
}

void nerun_finish(int events, bool (*close)()) {
  if (events == 0 && runctl_interrupted()) {
    // Nothing to keep: the earlier file stays.
    outfile_discard();
    runctl_stop_if_interrupted(g_output, 0, false);
  }
  if (!close()) fort_stop(1);
  if (g_root) vroot_set_write_path(g_output, nullptr);
  nerun_check_stdout(true);
  if (!outfile_commit(g_output)) fort_stop(1);
  runctl_stop_if_interrupted(g_output, events, true);
  fort_stop(0);
}
