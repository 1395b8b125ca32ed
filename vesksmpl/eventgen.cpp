// eventgen: reads the interaction and event cards, seeds the generators,
// sets up the target and fills the model record.
#include "core/cards.h"
#include "core/model.h"
#include "deps/cern/fortran.h"

int main(int argc, char** argv) {
  necard_set_args(argc, argv);
  necard();
  necardev();
  nefillmodel();
  // The event loop and the output file come with the event driver.
  fort_line("eventgen: start-up complete; event generation is not built yet.");
  fort_stop(0);
}
