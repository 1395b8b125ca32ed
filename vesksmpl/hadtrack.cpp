// hadtrack: injects one hadron per event at the upstream face of the
// target nucleus, runs the meson transport on it and writes the event
// vector to the ntuple file.
//
//   hadtrack [card file] [ntuple file] [particle code]
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/driver/event.h"
#include "core/driver/hadinject.h"
#include "core/driver/nerun.h"
#include "core/driver/vecntuple.h"
#include "deps/cern/fortran.h"
#include "deps/cern/hbook.h"

namespace {

int g_code = 0; // the particle code of the hadron

// The particle code of the command line, read as atoi reads it (leading
// white space skipped, an optional sign, decimal digits); text that is not
// a whole 32-bit integer, trailing white space aside, stops the run (no
// argument gives 0).
int hadron_code(int argc, char** argv) {
  if (argc <= 3) return 0;
  const char* s = argv[3];
  const char* p = s;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* digits = p + (*p == '+' || *p == '-');
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (!std::isdigit(static_cast<unsigned char>(*digits)) || !end || *end != '\0' ||
      v < -2147483648LL || v > 2147483647LL) {
    fort_line(std::string("hadtrack: the particle code \"") + s + "\" is not an integer");
    fort_stop(1);
  }
  return static_cast<int>(v);
}

// The ntuple name and the particle code, announced before the cards.
const char* arguments(int argc, char** argv) {
  hlimit(5000000);
  const char* fname = vcntname(argc, argv, 2);
  g_code = hadron_code(argc, argv);
  fort_print({"Trying to track ", g_code});
  return fname;
}

} // namespace

int main(int argc, char** argv) {
  const NerunProgram prog = {"sample.nt", kOutfileReplaceRoot, false, false, true, arguments};
  const char* tmp = nerun_start(argc, argv, prog);
  vcntopen(nerun_output(), tmp);

  const float r = hadinject_radius();
  int nev = 1;
  for (int ievent = 0; ievent < nevccard.nevtevct; ++ievent) {
    if (runctl_interrupted()) break;
    hadinject(g_code, r);
    neffect();

    vcntfill(nev);
    ++nev;
    nerun_check_stdout();
  }
  nerun_finish(nev - 1, vcntclose);
}
