// Speed of coherent-pion event generation in the Rein-Sehgal and Kartavtsev
// models (charged and neutral current, oxygen target).  The Kartavtsev
// branch writes its diagnostic lines; standard output goes to /dev/null.
//
//   bench_coh                   1, 3 and 10 GeV, both models
//   bench_coh high [S [E...]]   forced Rein-Sehgal nu_mu CC events at E
//                               (default 100 200 500 1000 GeV), events made
//                               until S CPU seconds (default 60) are spent
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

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

// Forced Rein-Sehgal events at E until BUDGET CPU seconds are spent: tries
// (six draws each) and CPU seconds per accepted event.  A call that reaches
// the try limit counts with its tries; the next call starts afresh, as the
// event loop's next attempt does.
void bench_high(float e, double budget) {
  veskcoh.necohepi = 0;
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  const std::uint64_t d0 = rlu_count();
  const std::clock_t c0 = std::clock();
  int events = 0, fails = 0;
  double cpu = 0.0;
  do {
    int ierr;
    necohvct(14, e, 16, dir, ierr);
    if (ierr == 0)
      ++events;
    else
      ++fails;
    cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  } while (cpu < budget);
  const double tries = static_cast<double>(rlu_count() - d0) / 6.0;
  const double per = events > 0 ? 1.0 / events : 0.0;
  std::fprintf(
      stderr,
      "Rein-Sehgal CC E %6.1f GeV: %d events, %d calls at the try limit, %.3g tries/event, "
      "%.3g CPU s/event, %.1f ns/try\n",
      e, events, fails, tries * per, cpu * per, cpu / tries * 1e9);
}

} // namespace

int main(int argc, char** argv) {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  vesktarget = {8, 8, 0, 16};
  if (argc > 1 && std::strcmp(argv[1], "high") == 0) {
    const double budget = argc > 2 ? std::atof(argv[2]) : 60.0;
    std::vector<float> es;
    for (int i = 3; i < argc; ++i) es.push_back(static_cast<float>(std::atof(argv[i])));
    if (es.empty()) es = {100.0f, 200.0f, 500.0f, 1000.0f};
    for (float e : es) bench_high(e, budget);
    return 0;
  }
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
