// Linked into the test programs eventgen_slow and genntuple_slow: from the
// sixth call of the single-pion front end on, the resonance cross section
// is 0, so that the sampler accepts no trial and an event runs its 10^8
// trials (seconds): an event inside which a signal comes.
#include <cstdio>

#include "core/driver/event.h"
#include "resonance/resonance.h"

namespace {

constexpr int kFastCalls = 5;
int g_calls = 0;

void zero_dcrs(const int&, const int&, const int&, const float&, const float&, const float&,
               const float&, float& d, float& d0) {
  d = 0.0f;
  d0 = 0.0f;
}

void counted_rsspivct(int ip, int mode, float e, const float dir[3], int& ierr) {
  if (++g_calls == kFastCalls + 1) {
    rsseam.dcrs = zero_dcrs;
    std::fputs("slow_resonance: from here on the sampler accepts nothing\n", stderr);
  }
  const float d[3] = {dir[0], dir[1], dir[2]};
  rsspivct(ip, mode, e, d, ierr);
}

// The program's generators with the counted front end.
struct Install {
  Install() {
    static NeventGenerators g = nevent_generators();
    g.rsspivct = counted_rsspivct;
    nevent_set_generators(&g);
  }
} install;

} // namespace
