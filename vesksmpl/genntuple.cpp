// genntuple: generates events with the generator's event loop and writes
// each to the ntuple file instead of a ROOT tree of event records.
//
//   genntuple [card file] [ntuple file]
#include "core/base/outfile.h"
#include "core/base/records.h"
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/driver/modsel.h"
#include "core/driver/vecntuple.h"
#include "deps/cern/fortran.h"
#include "deps/cern/hbook.h"

int main(int argc, char** argv) {
  outfile_start();
  hlimit(5000000);
  necard_set_args(argc, argv);
  const char* fname = vcntname(argc, argv, 2);
  // Cards, seed and tables are checked before the output is touched.
  necard();
  necardev();
  nemodsel_load_tables();
  vcntopen(fname);
  outfile_catch_signals(true);

  int written = 0;
  for (int ievent = 1; ievent <= nevccard.nevtevct; ++ievent) {
    if (outfile_interrupted()) break;
    float pos[3];
    nevecvtx(pos);
    // New directions and momenta until the event is generated, within the
    // event loop's bound on failed attempts.
    nevecone(ievent, pos);
    vcntfill(ievent);
    written = ievent;
    fort_check_stdout();
  }
  vcntclose();
  outfile_stop_if_interrupted(fname, written);
  fort_stop(0);
}
