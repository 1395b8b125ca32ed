// Speed of the nucleon cascade: nucleons of a given kinetic energy started
// at the centre of carbon, oxygen and iron, cascaded through nrprton, and
// whole rescattering steps of one event (one proton at entry 4) through
// nrintr.  Standard output goes to /dev/null.
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"

namespace {

// set_target copies a and z into atarg and ztarg, c into both crad and crad2, and adiff, r and w
// into adiff, rscale and wshape.
struct Nucleus {
  const char* name;
  float a, z, c, adiff, r, w;
};

void set_target(const Nucleus& n) {
  // The record is emptied first so that any field not set here does not keep the previous
  // nucleus's value.
  nrtaerget = NrtaergetRecord{};
  nrtaerget.atarg = n.a;
  nrtaerget.ztarg = n.z;
  nrtaerget.crad = nrtaerget.crad2 = n.c;
  nrtaerget.adiff = n.adiff;
  nrtaerget.one = 1.0f;
  nrtaerget.rscale = n.r;
  nrtaerget.wshape = n.w;
  nrtaerget.pfermi = 0.225f;
  // Called after every change of target, before any cascade.
  nrprton_reset();
}

void bench_cascade(const Nucleus& nu, float t, int n) {
  set_target(nu);
  // Momentum from kinetic energy with a mass of 939 MeV. At T = 200 this is sqrt(40000 + 375600),
  // about 644.7 MeV/c, and the fourth component is 1139 MeV.
  const float p = std::sqrt(t * t + 2 * 939.0f * t);
  const float pin[4] = {0.0f, 0.0f, p, t + 939.0f};
  const float pos[3] = {0.0f, 0.0f, 0.0f};
  float po[20][4], so[20][3];
  int io[20];
  // Sums the number of output nucleons over all cascades, printed as the mean per nucleon.
  long outs = 0;
  const std::uint64_t d0 = rlu_count();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    int no = 0;
    nrprton(nrtaerget, pos, pin, 2212, po, io, so, no, 2, 1);
    outs += no;
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "nrprton %-7s T %6.0f MeV: %10.4g nucleons/s, %6.2f outputs, %8.1f draws\n",
               nu.name, t, n / dt, double(outs) / n, double(rlu_count() - d0) / n);
}

void bench_event(const Nucleus& nu, float p, int n) {
  set_target(nu);
  const auto t0 = std::chrono::steady_clock::now();
  long entries = 0;
  for (int i = 0; i < n; ++i) {
    // The work record and its entries are rebuilt for every event, because nrintr changes them.
    vcwork = VcworkRecord{};
    posinnuc.ibound = 1;
    vcwork.nvc = 4;
    const int codes[4] = {14, 2112, 13, 2212};
    for (int k = 0; k < 4; ++k) {
      vcwork.ipvc[k] = codes[k];
      // Only entry 3, the proton, gets icrnvc set to 1; all four start at the nucleus centre.
      vcwork.icrnvc[k] = k == 3;
      for (int j = 0; j < 3; ++j) posinnuc.posnuc[k][j] = 0.0f;
    }
    // The neutron gets 150 MeV/c along x, and the proton gets p along z.
    vcwork.pvc[1][0] = 150.0f;
    vcwork.pvc[3][2] = p;
    nrintr();
    // The entry count after nrintr is summed, and its mean is printed.
    entries += vcwork.nvc;
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "nrintr  %-7s p %6.0f MeV/c: %10.4g events/s, %6.2f entries\n", nu.name, p,
               n / dt, double(entries) / n);
}

} // namespace

int main() {
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  rluxgo(3, 314159265, 0, 0);
  nucres.nucrescat = 1;
  nucres.xnucfact = 1.0f;
  // Per nucleus: A, Z, then the values set_target stores as crad, adiff, rscale and wshape.
  const Nucleus nuclei[3] = {{"carbon", 12, 6, 2.355f, 0.5224f, 2.455f, -0.149f},
                             {"oxygen", 16, 8, 2.608f, 0.513f, 2.73f, -0.051f},
                             {"iron", 56, 26, 3.971f, 0.5935f, 3.787f, 0.0f}};
  for (const Nucleus& nu : nuclei) {
    for (float t : {200.0f, 500.0f, 1000.0f, 2500.0f}) bench_cascade(nu, t, 50000);
  }
  for (const Nucleus& nu : nuclei) bench_event(nu, 1000.0f, 50000);
  return 0;
}
