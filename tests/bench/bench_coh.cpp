// Speed of coherent-pion event generation in the Rein-Sehgal and Kartavtsev
// models (charged and neutral current, oxygen target).  The Kartavtsev
// branch writes its diagnostic lines; standard output goes to /dev/null.
#include <chrono>
#include <cstdio>

#include "core/coh/coh.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"

namespace {

void bench(int model, int ipar, int mode, float e, int n) {
  veskcoh.necohepi = model;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const std::uint64_t d0 = rlu_count();
  int fails = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    int ierr;
    necohvct(ipar, e, mode, dir, ierr);
    fails += ierr;
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr,
               "%-12s mode %3d E %6.1f GeV: %10.4g events/s, %8.1f draws/event, %d failures\n",
               model == 0 ? "Rein-Sehgal" : "Kartavtsev", mode, e, n / dt,
               static_cast<double>(rlu_count() - d0) / n, fails);
}

} // namespace

int main() {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  vesktarget = {8, 8, 0, 16};
  for (int model : {0, 1}) {
    for (float e : {1.0f, 3.0f, 10.0f}) {
      // The Kartavtsev sampler needs ~1e7 tries per event.
      const int n = model == 0 ? 20000 : 10;
      bench(model, 14, 16, e, n);
      bench(model, 14, 36, e, n);
    }
  }
  return 0;
}
