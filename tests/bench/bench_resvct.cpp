// Speed of resonance event generation: each front end at 1 GeV (and 3 GeV)
// on a bound nucleon of oxygen (Fermi motion, Pauli test), muon neutrino;
// then the single-pion and single-photon front ends from 10 to 1000 GeV,
// where the samplers search the largest value of the differential above
// 20 GeV (nucleon rest frame).
// The pion and photon front ends print a line per Delta decay without a
// pion; standard output goes to /dev/null.
#include <chrono>
#include <cstdio>

#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "resonance/resonance.h"

namespace {

using FrontFn = void (*)(const int&, const int&, const float&, const float (&)[3], int&);

void bench(const char* name, FrontFn fn, int jmod, float e, int n) {
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const std::uint64_t d0 = rlu_count();
  int fails = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    int ierr;
    fn(14, jmod, e, dir, ierr);
    fails += ierr;
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr,
               "%-9s mode %3d E %4.1f GeV: %10.4g events/s, %8.1f draws/event, %d failures\n", name,
               jmod, e, n / dt, static_cast<double>(rlu_count() - d0) / n, fails);
}

float flat_crs(const float&, const int&, const int&) { return 1.0f; }

} // namespace

int main() {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  posinnuc.ibound = 1;
  nenupr.pfsurf = 0.225f;
  nenupr.pfmax = 0.225f;
  // The total cross sections only open the channel in the Fermi loop; where
  // the compiled tables are still empty a flat stand-in does that.
  const float e1 = 1.0f, e3 = 3.0f;
  const int ip = 14, t1 = 1;
  if (!(rsspicrs(e1, ip, t1) > 0.0f)) {
    std::fprintf(stderr, "(total cross-section tables empty: flat stand-in in the Fermi loop)\n");
    rsseam.spicrs = rsseam.setcrs = rsseam.skcrs = rsseam.sgcrs = flat_crs;
  }
  for (float e : {e1, e3}) {
    bench("rsspivct", rsspivct, 11, e, 4000);
    bench("rsspivct", rsspivct, 32, e, 4000);
    bench("rssetvct", rssetvct, 22, e, e < 2.0f ? 200 : 4000);
    bench("rsskvct", rsskvct, 23, e, e < 2.0f ? 20 : 2000);
    bench("rssgvct", rssgvct, 17, e, 4000);
  }
  for (float e : {10.0f, 30.0f, 60.0f, 100.0f, 200.0f, 1000.0f}) {
    const int n = e < 20.0f ? 2000 : e < 500.0f ? 300 : 100;
    bench("rsspivct", rsspivct, 11, e, n);
    bench("rsspivct", rsspivct, 32, e, n);
    bench("rssgvct", rssgvct, 17, e, n);
  }
  return 0;
}
