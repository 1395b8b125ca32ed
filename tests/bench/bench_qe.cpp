// Quasi-elastic events per second on free and on bound nucleons (oxygen
// defaults).  The generators' console lines go to /dev/null; the rates are
// written to standard error.
//
//   bench_qe [events]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"

namespace {

template <class F>
double rate(int n, F&& one) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) one();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return n / s;
}

} // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  float mn;
  mcmassgv(2112, mn);
  nenupr.pfsurf = nenupr.pfmax = 0.225f;
  nenupr.vnuini = -(std::sqrt(mn * mn + 0.225f * 0.225f) - mn);
  nenupr.vnufin = -0.0f;
  veskcard.nepauflg = 0;
  rluxgo(3, 314159265, 0, 0);

  const float dir[3] = {0.0f, 0.6f, 0.8f};
  int ierr = 0, fails = 0;
  for (float e : {0.6f, 1.0f, 3.0f}) {
    for (int ipar : {14, -14}) {
      const double rf = rate(n, [&] {
        neelsvct(ipar, e, dir, ierr);
        fails += ierr;
      });
      const double rb = rate(n, [&] {
        neelsvcp(ipar, e, dir, ierr);
        fails += ierr;
      });
      std::fprintf(stderr, "bench_qe: %+d at %.1f GeV: free %9.0f events/s, bound %8.0f events/s\n",
                   ipar, e, rf, rb);
    }
  }
  std::fprintf(stderr, "bench_qe: %d failed generations\n", fails);
  return 0;
}
