// Speed of the pion cascade: pions of 200 MeV/c (and a few other momenta)
// transported through oxygen, started on the upstream face of the tracking
// sphere along +x (the hadron-tracking geometry) and at random interaction
// points inside the nucleus with random directions.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/base/kinematics.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ranlux.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

void bench(int code, float p, bool inside, int n) {
  const float r = 2.5f * eftarget.crad - 0.01f;
  const std::uint64_t d0 = rlu_count();
  int nint = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    float x[3], pin[3];
    if (inside) {
      const float zero[3] = {0, 0, 0};
      neranbll(zero, zero, x);
      float d[3];
      rndir(d);
      for (int k = 0; k < 3; ++k) pin[k] = p * d[k];
    } else {
      float y, z;
      do {
        y = r * (2 * rlu() - 1);
        z = r * (2 * rlu() - 1);
      } while (std::sqrt(y * y + z * z) >= r);
      x[0] = 0.0001f - std::sqrt(r * r - y * y - z * z);
      x[1] = y;
      x[2] = z;
      pin[0] = p, pin[1] = 0, pin[2] = 0;
    }
    piinth.nsec = 0;
    int nabs, nzig, kfi;
    float pout[3];
    eftrace(16, 8, code, x, pin, nabs, nzig, kfi, pout);
    nint += (nzig > 0 || kfi != code);
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr,
               "pi %4d %6.0f MeV/c %-8s: %10.4g pions/s, %6.1f draws/pion, %5.1f%% interacted\n",
               code, p, inside ? "inside" : "beam", n / dt,
               static_cast<double>(rlu_count() - d0) / n, 100.0 * nint / n);
}

} // namespace

int main() {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  rm48in(54217137, 0, 0);
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  nework.numne = 5;
  neffpr = {1, 1, 1, 1};
  for (int code : {211, 111, -211}) {
    bench(code, 200.0f, false, 20000);
    bench(code, 200.0f, true, 20000);
  }
  for (float p : {100.0f, 300.0f, 500.0f, 800.0f}) bench(211, p, true, 10000);
  return 0;
}
