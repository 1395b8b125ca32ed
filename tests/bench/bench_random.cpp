// Speed of rlu next to GSL's ranlux (the same generator at luxury 3).
#include <gsl/gsl_rng.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "deps/cern/ranlux.h"

namespace {

// Times n calls of draw and returns calls per second; the draws are summed into sink so the loop's
// result is used after timing.
template <class F>
double per_second(F&& draw, long n, double& sink) {
  auto t0 = std::chrono::steady_clock::now();
  double s = 0;
  for (long i = 0; i < n; ++i) s += draw();
  auto t1 = std::chrono::steady_clock::now();
  sink += s;
  return n / std::chrono::duration<double>(t1 - t0).count();
}

} // namespace

int main(int argc, char** argv) {
  // The default is 50,000,000 draws per timed run; each warm-up uses n / 10, which is 5,000,000 by
  // default.
  long n = argc > 1 ? std::atol(argv[1]) : 50000000L;
  // Seeds rlu at luxury level 3 with the same seed that GSL's ranlux gets below.
  rluxgo(3, 314159265, 0, 0);
  gsl_rng* g = gsl_rng_alloc(gsl_rng_ranlux);
  gsl_rng_set(g, 314159265);
  double sink = 0;
  // Warm up both, then alternate measurements and keep the best of three.
  per_second([] { return rlu(0); }, n / 10, sink);
  per_second([&] { return gsl_rng_uniform(g); }, n / 10, sink);
  double best_rlu = 0, best_gsl = 0;
  for (int rep = 0; rep < 3; ++rep) {
    double a = per_second([] { return rlu(0); }, n, sink);
    double b = per_second([&] { return gsl_rng_uniform(g); }, n, sink);
    if (a > best_rlu) best_rlu = a;
    if (b > best_gsl) best_gsl = b;
  }
  std::printf("rlu              %8.1f million numbers/s\n", best_rlu / 1e6);
  std::printf("gsl_rng_ranlux   %8.1f million numbers/s\n", best_gsl / 1e6);
  // The ratio is GSL's rate over rlu's rate, which equals rlu's time per number over GSL's; 40
  // million/s for GSL against 30 million/s for rlu gives 1.33, which passes.
  std::printf("time ratio rlu/gsl = %.2f (must be <= 1.5)\n", best_gsl / best_rlu);
  std::printf("(checksum %.3f)\n", sink);
  gsl_rng_free(g);
  // Exit status 1 means rlu took more than 1.5 times GSL's time per number.
  return best_gsl / best_rlu <= 1.5 ? 0 : 1;
}
