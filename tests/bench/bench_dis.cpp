// Speed of the deep-inelastic differential cross section and of multi-pion
// event generation.
#include <chrono>
#include <cstdio>

#include "core/dis/apivct.h"
#include "core/dis/disxsec.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void bench_dndxdy(int pdf, int bodek) {
  // Sets the global choice that dndxdy reads, so each call of this function times one PDF and
  // BODEK setting.
  veskdis = {pdf, bodek};
  const int n = 200000;
  double sum = 0;
  int inside = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    // The point comes from fixed multiplicative steps rather than random draws, so every run times
    // the same 200000 points on a grid in [0.001, 0.999]. For example, i = 1 gives 7919 % 1000 =
    // 919 and x = 0.001 + 0.998 * 0.919 = 0.918162.
    const double x = 0.001 + 0.998 * ((i * 7919LL) % 1000) / 1000.0;
    const double y = 0.001 + 0.998 * ((i * 104729LL) % 997) / 997.0;
    // Odd i uses 14 and even i uses -14; 2112 is used only when i is a multiple of 3, otherwise
    // 2212.
    const double v = dndxdy(i % 2 ? 14 : -14, i % 3 ? 2212 : 2112, 1, 5.0, x, y);
    // The sum is printed as a checksum, so a change in the values shows up between runs.
    sum += v;
    inside += v > 0.0;
  }
  const double dt = seconds_since(t0);
  std::printf(
      "dndxdy PDF %2d BODEK %d: %.3g evaluations/s, %.0f %% inside the region (checksum %.6g)\n",
      pdf, bodek, n / dt, 100.0 * inside / n, sum);
}

void bench_events(const char* what, VesktargetRecord tgt, int ipar, int mode, float e, int n) {
  vesktarget = tgt;
  veskdis = {12, 1};
  nenupr.pfmax = 0.225f;
  const float dir[3] = {0, 0, 1};
  int fails = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    // The record is emptied before each event so that entries from the previous event do not pile
    // up.
    nework = {};
    int ierr;
    neapivct(ipar, mode, e, dir, ierr);
    fails += ierr;
  }
  const double dt = seconds_since(t0);
  std::printf("neapivct %s: %.3g events/s (%d failures)\n", what, n / dt, fails);
}

} // namespace

int main() {
  // Both generators get fixed seeds, so timings and failure counts come from the same sequence on
  // every run.
  rluxgo(3, 314159265, 0, 0);
  rm48in(54217137, 0, 0);
  for (int pdf : {12, 7})
    for (int bodek : {0, 1}) bench_dndxdy(pdf, bodek);
  bench_events("numu CC 3 GeV, free proton", {0, 0, 1, 1}, 14, 21, 3.0f, 100000);
  bench_events("numu CC 3 GeV, carbon (Fermi motion)", {6, 6, 0, 12}, 14, 21, 3.0f, 5000);
  bench_events("numubar NC 10 GeV, carbon", {6, 6, 0, 12}, -14, -41, 10.0f, 2000);
  return 0;
}
