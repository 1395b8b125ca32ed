// Kaon-nucleon amplitude tables and nucleon-nucleon cross-section tables
// against the measured cross sections of the PDG compilation: the rate the
// kaon step uses, the isospin-0 total at low momentum, unitarity of every
// row; the like-pair elastic table below the pion threshold and the
// smoothness of the tables between their given values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deps/cern/ranlux.h"
#include "nucleus/nncoll.h"
#include "nucleus/records.h"
#include "nucleus/tracker.h"
#include "tests/support/nr_lookup.h"
#include "tests/support/support.h"

namespace {

struct Row {
  double p, sig, err; // p_lab GeV/c, mb, stat and syst in quadrature
};

// Data rows of a PDG cross-section file (header lines with or without '#').
std::vector<Row> read_pdg(const std::string& path) {
  std::vector<Row> v;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream is(line);
    int n;
    double p, pmin, pmax, sig, ep, em, syp, sym;
    if (is >> n >> p >> pmin >> pmax >> sig >> ep >> em >> syp >> sym)
      v.push_back({p, sig, std::hypot(0.5 * (ep + em), 0.005 * (syp + sym) * sig)});
  }
  return v;
}

std::vector<Row> pdg(const char* name) {
  const std::string p = shared_path(std::string("data/hadron-xsec/") + name);
  return p.empty() ? std::vector<Row>{} : read_pdg(p);
}

constexpr double kMK = 0.493677, kMP = 0.938272, kHbarc2 = 0.3893794;

double sqrt_s(double plab) {
  return std::sqrt(kMK * kMK + kMP * kMP + 2.0 * kMP * std::sqrt(plab * plab + kMK * kMK));
}

// Optical theorem for the waves S1/2, P1/2, P3/2, D3/2, D5/2, F5/2, F7/2,
// G7/2 (2J + 1 = 2, 2, 4, 4, 6, 6, 8, 8), k the pair-frame momentum.
double optical(const float a[8][2], double k) {
  const int j2[8] = {2, 2, 4, 4, 6, 6, 8, 8};
  double s = 0.0;
  for (int i = 0; i < 8; ++i) s += j2[i] * a[i][1];
  return 2.0 * M_PI / (k * k) * s * kHbarc2;
}

// The kaon step's rates of a K+ at p_lab on a nucleon at rest: K+p
// (channel 1) and K+n (channels 2 + 3), and the isospin amplitudes.
struct StepRates {
  double kp, kn, k;
  float a0[8][2], a1[8][2];
};

StepRates step_rates(double plab) {
  StepRates r{};
  const double w = sqrt_s(plab);
  r.k = plab * kMP / w;
  nucknknp0(static_cast<float>(w), r.a0);
  nucknknp1(static_cast<float>(w), r.a1);
  float c2[8][2], c3[8][2];
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 2; ++c) {
      c2[i][c] = 0.5f * (r.a1[i][c] + r.a0[i][c]);
      c3[i][c] = 0.5f * (r.a1[i][c] - r.a0[i][c]);
    }
  float s1, s2, s3;
  nuckcrs(static_cast<float>(r.k), r.a1, s1);
  nuckcrs(static_cast<float>(r.k), c2, s2);
  nuckcrs(static_cast<float>(r.k), c3, s3);
  r.kp = s1;
  r.kn = s2 + s3;
  return r;
}

// K+ n and isospin-0 totals from K+ d and K+ p measured at the same
// momentum (Glauber shadowing, <r^-2> = 0.0383 mb^-1), with the errors
// of sigma(I = 0) and of its derivatives.
struct Neutron {
  double p, sp, dsp, sd, dsd, sn, s0, ds0;
};

std::vector<Neutron> lowest_kn_points(double pmax) {
  const auto kp = pdg("rpp2014-kpp_total.dat"), kd = pdg("rpp2014-kpdeut_total.dat");
  std::vector<Neutron> v;
  const double g = 0.0383 / (4.0 * M_PI);
  for (const Row& d : kd) {
    if (d.p > pmax) continue;
    for (const Row& p : kp) {
      if (std::fabs(p.p - d.p) > 1e-4) continue;
      const double den = 1.0 - p.sig * g, sn = (d.sig - p.sig) / den;
      const double dd = 2.0 / den, dp = -2.0 / den + 2.0 * (d.sig - p.sig) * g / (den * den) - 1.0;
      v.push_back({d.p, p.sig, p.err, d.sig, d.err, sn, 2.0 * sn - p.sig,
                   std::hypot(dd * d.err, dp * p.err)});
    }
  }
  return v;
}

// Below the K N pi threshold (0.52 GeV/c) K+N scattering is elastic and the
// ratio of the step's rate to the total is fixed by the wave mix.  With
// the ratios of the given first rows (0.235 GeV/c) the measured totals at
// the lowest K+d points (0.366, 0.405 GeV/c, K+p at the same momenta)
// predict the K+n rate; the tables must give it within three standard
// deviations of the measurement.
TEST(KaonNucleonTables, KplusNStepRateAgainstDeuteronDataAtLowMomentum) {
  const auto pts = lowest_kn_points(0.42);
  if (pts.empty()) GTEST_SKIP() << "PDG kaon files absent under ../shared/data/hadron-xsec";
  ASSERT_EQ(pts.size(), 2u);
  const StepRates first = step_rates(0.2350);
  ASSERT_NEAR(sqrt_s(0.2350), kn_grid[0], 2e-4);
  const double f1 = first.kp / optical(first.a1, first.k);
  float c[8][2];
  for (int i = 0; i < 8; ++i)
    for (int q = 0; q < 2; ++q) c[i][q] = first.a0[i][q];
  float r0;
  nuckcrs(static_cast<float>(first.k), c, r0);
  const double f0 = r0 / optical(first.a0, first.k);
  EXPECT_NEAR(f1, 2.11, 0.01);
  EXPECT_NEAR(f0, 4.02, 0.02);
  for (const Neutron& n : pts) {
    const StepRates r = step_rates(n.p);
    const double pred = 0.5 * (f1 * n.sp + f0 * n.s0);
    // d pred / d sigma(d) and d pred / d sigma(p)
    const double g = 0.0383 / (4.0 * M_PI), den = 1.0 - n.sp * g;
    const double dd = 0.5 * f0 * 2.0 / den;
    const double dp = 0.5 * (f1 + f0 * (-2.0 / den + 2.0 * (n.sd - n.sp) * g / (den * den) - 1.0));
    const double err = std::hypot(dd * n.dsd, dp * n.dsp);
    EXPECT_NEAR(r.kn, pred, 3.0 * err) << "p_lab " << n.p << " measured K+n " << n.sn;
  }
}

// The isospin-0 total of the tables (optical theorem) at the lowest K+d
// points against 2 sigma(K+n) - sigma(K+p) measured, and its rise from the
// given first row through 0.56 GeV/c.
TEST(KaonNucleonTables, IsospinZeroTotalAtLowMomentum) {
  const auto pts = lowest_kn_points(0.42);
  if (pts.empty()) GTEST_SKIP() << "PDG kaon files absent under ../shared/data/hadron-xsec";
  for (const Neutron& n : pts) {
    const StepRates r = step_rates(n.p);
    EXPECT_NEAR(optical(r.a0, r.k), n.s0, 3.0 * n.ds0) << "p_lab " << n.p;
  }
  double last = 0.0;
  for (int j = 0; j < 5; ++j) {
    const double w = kn_grid[j];
    const double e = (w * w - kMK * kMK - kMP * kMP) / (2.0 * kMP);
    const double k = std::sqrt(e * e - kMK * kMK) * kMP / w;
    const double s0 = optical(kn0_amp[j], k);
    EXPECT_GT(s0, last) << "row " << j;
    if (j > 0) {
      EXPECT_LT(s0, 3.0 * last) << "row " << j;
    }
    last = s0;
  }
}

// Every row of the four amplitude tables lies inside the unitarity circle:
// |1 + 2iT| <= 1, i.e. Im T >= |T|^2 (absorption between 0 and 1), to the
// rounding of the given rows (3 digits anti-K N, 6 digits K N).
TEST(KaonNucleonTables, EveryWaveWithinUnitarity) {
  struct Tab {
    const float (*amp)[8][2];
    int n;
    double tol;
  };
  const Tab tabs[4] = {{kbarn0_amp, kKbarN0Rows, 1e-3},
                       {kbarn1_amp, kKbarN1Rows, 1e-3},
                       {kn0_amp, kKNRows, 2e-5},
                       {kn1_amp, kKNRows, 2e-5}};
  for (int t = 0; t < 4; ++t)
    for (int j = 0; j < tabs[t].n; ++j)
      for (int i = 0; i < 8; ++i) {
        const double re = tabs[t].amp[j][i][0], im = tabs[t].amp[j][i][1];
        EXPECT_LE(std::hypot(1.0 - 2.0 * im, 2.0 * re), 1.0 + tabs[t].tol)
            << "table " << t << " row " << j << " wave " << i;
      }
}

// Below the pion threshold the pp total is all elastic: the like-pair
// elastic table at every PDG pp point from 40 to 290 MeV (within the first
// 20 MeV step the linear lookup cannot follow the 1/T fall).  Errors with a
// floor of 3 % for the spread between the experiments.
TEST(NnTables, LikePairElasticBelowPionThresholdFollowsPpData) {
  const auto pp = pdg("rpp2022-pp_total.dat");
  if (pp.empty()) GTEST_SKIP() << "PDG pp file absent under ../shared/data/hadron-xsec";
  double chi2 = 0.0;
  int n = 0;
  for (const Row& r : pp) {
    const double t = (std::sqrt(r.p * r.p + kMP * kMP) - kMP) * 1000.0;
    if (t < 40.0 || t > 290.0) continue;
    const double v = 0.01 * nrhis_lookup(xepp, static_cast<float>(t), 20.0f, kNnElastic);
    const double pull = (v - r.sig) / std::hypot(r.err, 0.03 * r.sig);
    EXPECT_LT(std::fabs(pull), 3.5) << "T " << t << " table " << v << " measured " << r.sig;
    chi2 += pull * pull;
    ++n;
  }
  ASSERT_GE(n, 15);
  EXPECT_LT(chi2 / n, 2.0);
}

// Between the given values the tables are smooth in energy: above 1 GeV
// every entry lies within 0.6 % of the cubic through its four neighbours
// (a step of the smoothing, or one cell typed wrong, is more).
TEST(NnTables, SmoothInEnergyAboveOneGeV) {
  struct Tab {
    const char* name;
    const float* v;
    int n;
    float t0;
  };
  const Tab tabs[] = {{"xepp", xepp, kNnElastic, 0.0f},   {"xepn", xepn, kNnElastic, 0.0f},
                      {"xspp", xspp, kNnOnePion, 360.0f}, {"xspn", xspn, kNnOnePion, 360.0f},
                      {"xdpp", xdpp, kNnTwoPion, 920.0f}, {"xdpn", xdpn, kNnTwoPion, 920.0f}};
  for (const Tab& tb : tabs)
    for (int i = 2; i + 2 < tb.n; ++i) {
      const float t = tb.t0 + 20.0f * static_cast<float>(i);
      if (t < 1100.0f) continue;
      const double c = (-tb.v[i - 2] + 4.0 * tb.v[i - 1] + 4.0 * tb.v[i + 1] - tb.v[i + 2]) / 6.0;
      EXPECT_NEAR(tb.v[i], c, 0.006 * tb.v[i]) << tb.name << " at T = " << t;
    }
}

// frinn between the given values at 300, 340 and 400 MeV rises smoothly:
// the threshold growth of the Delta-mass distribution, no kinks at the
// given values (each step's ratio between those of its neighbours' steps).
TEST(NnTables, DeltaMassReachRisesSmoothlyNearThreshold) {
  for (int i = 1; i + 1 < 7; ++i) {
    const double a = frinn[i] - frinn[i - 1], b = frinn[i + 1] - frinn[i];
    EXPECT_GT(a, 0.0);
    EXPECT_GT(b, a) << "t = " << 300 + 20 * i; // convex near threshold
    EXPECT_LT(b, 3.0 * a) << "t = " << 300 + 20 * i;
  }
}

// The pion step's production tables read as nucpiprd reads them, at T - 180.
float pion_step_lookup(const float* tab, float t) {
  int lo, hi;
  float f;
  nuchis(t - 180.0f, 20.0f, 117, lo, hi, f);
  return tab[hi - 1] * f + (1 - f) * tab[lo - 1];
}

// s of a pion of kinetic energy T on a struck nucleon of mass MS at rest.
double pion_s(double t, double ms) { return ms * ms + 19488.16 + 2.0 * ms * (t + 139.6); }

// Every phase-space factor (W - e) e p / W of the pi N -> pi Delta sampler
// stays below its bound 100 fmxsp, on a fine grid of T, the resonance
// masses from 1078.6 MeV to the reach, and the struck nucleon's effective
// mass from 931 MeV (at rest) down to a Fermi momentum of 300 MeV/c; and
// the bound is the largest factor at 931 MeV to within the 939 - 931 MeV
// of the tables' free nucleon (within 10 %, not a factor of 2 above or below).
TEST(PionStepTables, PhaseSpaceBoundAboveEveryWeight) {
  double tight = 10.0;
  for (double ms : {931.0, 910.0, std::sqrt(866761.0 - 300.0 * 300.0)}) {
    for (float t = 180.0f; t <= 2500.0f; t += 2.0f) {
      const double s = pion_s(t, ms);
      if (s < 1488400.0) continue; // no production below sqrt(s) = 1220 MeV
      const double w = std::sqrt(s), bound = 100.0 * pion_step_lookup(fmxsp, t);
      double big = 0.0;
      for (double m = 1078.6; m < w - 139.6; m += 0.25) {
        const double e = (m * m + s - 19488.16) / (2.0 * w);
        const double p2 = e * e - m * m;
        if (p2 > 0) big = std::max(big, (w - e) * e * std::sqrt(p2) / w);
      }
      ASSERT_LE(big, bound) << "T " << t << " m* " << ms;
      if (ms == 931.0 && t >= 300.0f) {
        tight = std::min(tight, bound / big);
        EXPECT_LT(bound / big, 1.10) << "T " << t;
      }
    }
  }
  EXPECT_GT(tight, 1.0);
}

// The largest resonance mass the sampler can draw, pnmi at 100 fripn 1e-4,
// is the kinematic reach W - m_pi: at least that of a struck nucleon of
// 931 MeV (1484 MeV at 800 MeV) and at most that of the tables' free
// nucleon of 939 MeV.  In the first percent of the mass distribution (T
// below 260 MeV) the table follows the distribution's threshold growth,
// while the sampler interpolates the masses linearly: there it is checked
// only to rise.  Then the masses nucpiprd draws at 800 MeV (from its
// nucleon and pion, 2000 events) reach that limit.
TEST(PionStepTables, MassReachIsTheKinematicLimit) {
  float last = 0.0f;
  for (float t = 180.0f; t <= 2500.0f; t += 2.0f) {
    int lo, hi;
    float f;
    nuchis(100.0f * 1e-4f * pion_step_lookup(fripn, t), 1.0f, 101, lo, hi, f);
    const float reach = pnmi[hi - 1] * f + (1 - f) * pnmi[lo - 1];
    EXPECT_GE(reach, last) << "T " << t;
    last = reach;
    if (t < 260.0f) continue;
    EXPECT_GE(reach, std::sqrt(pion_s(t, 931.0)) - 139.6 - 0.5) << "T " << t;
    EXPECT_LE(reach, std::sqrt(pion_s(t, 939.0)) - 139.6 + 3.0) << "T " << t;
  }
  const double tpi = 800.0, epi = tpi + 139.6, ppi = std::sqrt(epi * epi - 19488.16);
  const double limit = std::sqrt(pion_s(tpi, 931.0)) - 139.6;
  EXPECT_NEAR(limit, 1484.0, 0.5);
  nuccms = {};
  nuccms.amstar = 931.0f;
  nuccms.s = static_cast<float>(pion_s(tpi, 931.0));
  nuccms.pdir[2] = 1.0f;
  nuccms.beta[2] = static_cast<float>(-ppi / (epi + 931.0));
  nuccms.iprot = 1;
  rluxgo(3, 77, 0, 0);
  double top = 0.0;
  for (int n = 0; n < 2000; ++n) {
    int ierr = 0;
    nucpiprd(static_cast<float>(epi), 1, ierr);
    ASSERT_EQ(ierr, 0);
    const float* a = nucnewprd.pnn[0];
    const float* b = nucnewprd.pnn[1];
    double m2 = (double(a[3]) + b[3]) * (double(a[3]) + b[3]);
    for (int k = 0; k < 3; ++k) m2 -= (double(a[k]) + b[k]) * (double(a[k]) + b[k]);
    top = std::max(top, std::sqrt(m2));
  }
  EXPECT_GT(top, limit - 25.0);
  EXPECT_LT(top, limit + 1.0);
}

} // namespace
