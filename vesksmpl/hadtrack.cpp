// hadtrack: injects one hadron per event at the upstream face of the
// target nucleus, runs the meson transport on it and writes the event
// vector to the ntuple file.
//
//   hadtrack [card file] [ntuple file] [particle code]
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/cards.h"
#include "core/event.h"
#include "core/mass.h"
#include "core/random.h"
#include "core/records.h"
#include "core/vecntuple.h"
#include "core/vector.h"
#include "deps/cern/fortran.h"
#include "deps/cern/hbook.h"

namespace {

// The particle code of the command line; text that is not a whole integer
// stops the run (no argument gives 0).
int hadron_code(int argc, char** argv) {
  if (argc <= 3) return 0;
  const char* s = argv[3];
  const char* p = s;
  while (*p == ' ') ++p;
  const char* digits = p + (*p == '+' || *p == '-');
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  while (end && *end == ' ') ++end;
  if (!std::isdigit(static_cast<unsigned char>(*digits)) || !end || *end != '\0' ||
      v < -2147483647L || v > 2147483647L) {
    fort_line(std::string("hadtrack: the particle code \"") + s + "\" is not an integer");
    fort_stop(1);
  }
  return static_cast<int>(v);
}

} // namespace

int main(int argc, char** argv) {
  hlimit(5000000);
  necard_set_args(argc, argv);
  const char* fname = vcntname(argc, argv, 2);
  const int ipart = hadron_code(argc, argv);
  fort_print({"Trying to track ", ipart});
  vcntopen(fname);
  necard();
  necardev();

  // Start on the sphere 0.01 fm inside the tracking radius 2.5 c.
  const float r = 2.5f * eftarget.crad - 0.01f;
  int nev = 1;
  for (int ievent = 0; ievent < nevccard.nevtevct; ++ievent) {
    float y, z, b;
    do {
      y = r * (2.0f * rlu() - 1.0f);
      z = r * (2.0f * rlu() - 1.0f);
      b = std::sqrt(y * y + z * z);
    } while (b >= r);
    const float x = 0.0001f - std::sqrt(r * r - b * b);

    float p;
    if (nevccard.mpvevct == 1) {
      p = nevccard.pvevct[0];
    } else if (nevccard.mpvevct == 2) {
      p = nevccard.pvevct[0] + rlu() * (nevccard.pvevct[1] - nevccard.pvevct[0]);
    } else {
      fort_print({"VESK : MPV is not set to 1 or 2."});
      fort_stop(1);
    }

    vcclcm();
    vcwork.nvc = 5;
    const int k = 4; // entry 5
    vcwork.ipvc[k] = ipart;
    mcmass(ipart, vcwork.amasvc[k]);
    vcwork.pvc[k][0] = p;
    vcwork.pvc[k][1] = 0.0f;
    vcwork.pvc[k][2] = 0.0f;
    vcwork.iorgvc[k] = 5;
    vcwork.iflgvc[k] = 0;
    vcwork.icrnvc[k] = 1;
    vcwork.timvc[k] = 0.0f;
    posinnuc.ibound = 1;
    posinnuc.posnuc[k][0] = x;
    posinnuc.posnuc[k][1] = y;
    posinnuc.posnuc[k][2] = z;

    neffect();

    vcntfill(nev);
    ++nev;
  }
  vcntclose();
  fort_stop(0);
}
