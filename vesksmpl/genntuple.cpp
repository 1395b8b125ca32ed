// genntuple: generates events with the generator's event loop and writes
// each to the ntuple file instead of a ROOT tree of event records.
//
//   genntuple [card file] [ntuple file]
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/driver/event.h"
#include "core/driver/nerun.h"
#include "core/driver/vecntuple.h"
#include "deps/cern/fortran.h"
#include "deps/cern/hbook.h"

namespace {

const char* arguments(int argc, char** argv) {
  hlimit(5000000);
  return vcntname(argc, argv, 2);
}

} // namespace

int main(int argc, char** argv) {
  const NerunProgram prog = {"sample.nt", kOutfileReplaceRoot, false, true, true, arguments};
  const char* tmp = nerun_start(argc, argv, prog);
  vcntopen(nerun_output(), tmp);

  int written = 0;
  for (int ievent = 1; ievent <= nevccard.nevtevct; ++ievent) {
    if (runctl_interrupted()) break;
    float pos[3];
    nevecvtx(pos);
    // New directions and momenta until the event is generated, within the
    // event loop's bound on failed attempts.
    if (!nevecone(ievent, pos)) break; // a stop signal: the event is dropped
    vcntfill(ievent);
    written = ievent;
    nerun_check_stdout();
  }
  nerun_finish(written, vcntclose);
}
