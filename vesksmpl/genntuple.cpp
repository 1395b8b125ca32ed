// genntuple: generates events with the generator's event loop and writes
// each to the ntuple file instead of a ROOT tree of event records.
//
//   genntuple [card file] [ntuple file]
#include "core/driver/cards.h"
#include "core/driver/event.h"
#include "core/base/records.h"
#include "core/driver/vecntuple.h"
#include "deps/cern/fortran.h"
#include "deps/cern/hbook.h"

int main(int argc, char** argv) {
  hlimit(5000000);
  necard_set_args(argc, argv);
  vcntopen(vcntname(argc, argv, 2));
  necard();
  necardev();

  for (int ievent = 1; ievent <= nevccard.nevtevct; ++ievent) {
    float pos[3];
    nevecvtx(pos);
    // New directions and momenta until the event is generated, within the
    // event loop's bound on failed attempts.
    nevecone(ievent, pos);
    vcntfill(ievent);
  }
  vcntclose();
  fort_stop(0);
}
