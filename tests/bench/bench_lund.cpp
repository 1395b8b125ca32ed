// Speed of the deep-inelastic chain: events per second of the Lund layer
// (pyevnt, nu_mu on a proton at rest) and of the driver nejet (charged
// current on bound nucleons with Fermi motion, a new initialisation per
// event, the W >= 2 GeV selection) at 3, 10 and 50 GeV.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/dis/nejet.h"
#include "core/base/nucpos.h"
#include "core/base/records.h"
#include "core/base/vector.h"
#include "deps/cern/ranlux.h"
#include "deps/lund/lund.h"
#include "tests/support/lund_setup.h"

int main(int argc, char** argv) {
  const int nev = argc > 1 ? std::atoi(argv[1]) : 100000;
  rluxgo(3, 314159, 0, 0);
  nenupr.pfmax = 0.225f;
  veskcard.itauflgcore = 0;
  std::printf("%8s %16s %16s\n", "E (GeV)", "pyevnt (ev/s)", "nejet (ev/s)");
  for (double e : {3.0, 10.0, 50.0}) {
    lund_driver_settings(12, 1);
    if (!lund_init_at_rest(14, 2212, e)) return 1;
    for (int i = 0; i < 1000; ++i) pyevnt();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nev; ++i)
      if (pyevnt() != 0) return 1;
    auto t1 = std::chrono::steady_clock::now();
    const double rate1 = nev / std::chrono::duration<double>(t1 - t0).count();

    const int nj = nev / 10;
    double elapsed = 0.0;
    for (int i = 0; i < nj; ++i) {
      neclrwrk();
      nework.ipne[0] = 14;
      nework.pne[0][2] = static_cast<float>(e);
      nework.ipne[1] = (i % 2) ? 2212 : 2112;
      nework.ipne[2] = 13;
      nework.numne = 3;
      posinnuc.ibound = 1;
      float p;
      int iwav;
      nefrmmom(p, iwav);
      nework.pne[1][2] = 0.001f * p;
      int ierjet;
      auto a = std::chrono::steady_clock::now();
      nejet(0.0f, 26, ierjet);
      auto b = std::chrono::steady_clock::now();
      elapsed += std::chrono::duration<double>(b - a).count();
    }
    std::printf("%8.1f %16.0f %16.0f\n", e, rate1, nj / elapsed);
  }
  return 0;
}
