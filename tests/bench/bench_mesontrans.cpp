// Speed of the eta, omega and kaon transports: particles per second, each
// started at the centre of oxygen (the omega's products stay in omegaout,
// which is emptied before each omega).  Console lines go to /dev/null.
#include <chrono>
#include <cstdio>

#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ranlux.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

template <class F>
void bench(const char* what, float p, int n, F&& f) {
  const std::uint64_t d0 = rlu_count();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "%-6s %6.0f MeV/c: %10.4g particles/s, %8.1f draws/particle\n", what, p,
               n / dt, static_cast<double>(rlu_count() - d0) / n);
}

} // namespace

int main() {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  nenupr.pfsurf = 0.225f;
  const float x[3] = {0.0f, 0.0f, 0.0f};
  for (float p : {300.0f, 1000.0f}) {
    const float pin[3] = {0.0f, 0.0f, p};
    bench("eta", p, 100000, [&] {
      int nint, npi, kf1, kf2;
      float p1[3], p2[3];
      eftrceta(x, pin, nint, npi, p1, p2, kf1, kf2);
    });
    bench("omega", p, 20000, [&] {
      omegaout.nsec = 0;
      int nflag;
      eftrcomega(x, pin, 223, nflag);
    });
  }
  for (float p : {200.0f, 500.0f, 800.0f}) {
    const float pin[3] = {0.0f, 0.0f, p};
    for (int kin : {321, -321, 130}) {
      bench(kin == 321 ? "K+" : (kin == -321 ? "K-" : "K-long"), p, 50000, [&] {
        float pout[3];
        int ko;
        eftrcka(pin, kin, pout, ko, x);
      });
    }
  }
  return 0;
}
