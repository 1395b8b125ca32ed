// The dsigma/dQ^2 envelope of the quasi-elastic Q^2 acceptance: the scan
// with the rest-frame lepton test near threshold, where only part of the
// Q^2 grid has a physical lepton; the largest dsigma/dQ^2 a try can draw;
// and the bound of the bound-nucleon momentum weight, against which the
// envelope cancels, raised where the acceptance reaches 1 and the scan's
// bit for bit where it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/qe/qe.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kProbe = 20000;
#else
constexpr int kProbe = 200000;
#endif

struct Masses {
  float min, mlep;
};
Masses masses(int ipar) {
  Masses m;
  mcmassgv(ipar > 0 ? 2112 : 2212, m.min);
  mcmassgv(std::abs(ipar) - 1, m.mlep);
  return m;
}

// Largest dnelsq2 at E over Q^2 drawn as the acceptance draws it (uniform
// on [0, Q2max], single precision) and log-uniform above the lower limit.
double probe_max(float e, int ipar, float q2max, int n = kProbe) {
  float lo, hi;
  qe_detail::q2_limits(e, qe_detail::lepton_mass(ipar, 0.0f), lo, hi);
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double big = 0.0;
  for (int i = 0; i < n; ++i) {
    const float q2 = i % 2 ? static_cast<float>(q2max * u(gen))
                           : static_cast<float>(lo + (hi - lo) * std::pow(1e-10, u(gen)));
    big = std::max(big, qe_detail::dsigma_quiet(e, ipar, q2));
  }
  return std::max(big, qe_detail::dsigma_quiet(e, ipar, lo));
}

// Near threshold the grid Q^2 = i Q2max/50 reaches the end of the physical
// range, where dsigma/dQ^2 is largest for neutrinos: the scan takes every
// grid point whose rest-frame lepton is physical (cosine within [-1, 1],
// the lepton energy E - Q^2/2M, worked out here in double precision with a
// margin of 1e-6), so that it is at least the largest dsigma/dQ^2 there.
TEST(QeEnvelope, ScanTakesEveryPhysicalGridPointNearThreshold) {
  struct Case {
    int ipar;
    float e;
  };
  const Case cases[] = {{14, 0.12f}, {14, 0.15f}, {14, 0.2f}, {14, 0.3f}, {-14, 0.12f},
                        {12, 0.01f}, {12, 0.05f}, {12, 0.1f}, {16, 3.6f}, {16, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ipar " << c.ipar << " E " << c.e);
    const Masses m = masses(c.ipar);
    float lo, hi;
    ASSERT_TRUE(qe_detail::q2_limits(c.e, qe_detail::lepton_mass(c.ipar, 0.0f), lo, hi));
    const float delta = hi / 50.0f;
    double top = 0.0;
    int physical = 0;
    for (int i = 0; i <= 50; ++i) {
      const float q2 = static_cast<float>(i) * delta;
      const double el = double(c.e) - double(q2) / (2.0 * m.min);
      const double pl2 = el * el - double(m.mlep) * m.mlep;
      if (!(pl2 > 0.0)) continue;
      const double cost = (2.0 * c.e * el - double(m.mlep) * m.mlep - q2) / (2.0 * c.e * std::sqrt(pl2));
      if (std::fabs(cost) > 1.0 - 1e-6) continue;
      ++physical;
      top = std::max(top, qe_detail::dsigma_quiet(c.e, c.ipar, q2));
    }
    ASSERT_GE(physical, 20);
    const double scan = qe_detail::envelope_scan(c.e, c.ipar, hi, false, m.mlep, m.min);
    EXPECT_GE(scan, top);
    // The same with the messages of dnelsq2 (the bound generator's call).
    EXPECT_EQ(qe_detail::envelope_scan(c.e, c.ipar, hi, true, m.mlep, m.min), scan);
  }
}

// The largest dsigma/dQ^2 over the Q^2 a try can draw (what the bound of
// the momentum weight is checked against) against a dense probe, where the
// scan's grid misses it (above a few GeV its first points have no physical
// muon, and the antineutrino peak at the lower limit lies between grid
// points) and where it does not; the acceptance's envelope is the scan's,
// bit for bit.  No draws.
TEST(QeEnvelope, PeakAboveEveryValueAndEnvelopeTheScan) {
  struct Case {
    int ipar;
    float e;       // rest-frame energy
    double excess; // smallest peak/scan
  };
  const Case cases[] = {
      {14, 200.0f, 1.3}, {14, 30.0f, 1.03}, {14, 1.5f, 1.0001}, {-14, 1.0f, 1.002},
      {16, 10.0f, 1.0},  {14, 1.0f, 1.0},   {14, 10.0f, 1.0},   {14, 100.0f, 1.0},
      {14, 1000.0f, 1.0}, {-12, 1.0f, 1.0},  {14, 0.15f, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ipar " << c.ipar << " E* " << c.e);
    const Masses m = masses(c.ipar);
    float lo, hi;
    ASSERT_TRUE(qe_detail::q2_limits(c.e, qe_detail::lepton_mass(c.ipar, 0.0f), lo, hi));
    const std::uint64_t n0 = rlu_count();
    const double env = neelsenv(c.e, c.ipar);
    EXPECT_EQ(rlu_count(), n0) << "the envelope draws random numbers";
    const double scan = qe_detail::envelope_scan(c.e, c.ipar, hi, false, m.mlep, m.min);
    EXPECT_EQ(std::memcmp(&env, &scan, sizeof env), 0) << env << " " << scan;
    const double peak = qe_detail::dsigma_peak(c.e, c.ipar, hi);
    const double probe = probe_max(c.e, c.ipar, hi);
    EXPECT_LE(probe, peak * (1.0 + 1e-12)) << "the peak search misses " << probe;
    EXPECT_GE(peak / scan, c.excess);
  }
  // Below the flavour's threshold, and for another code, there is none.
  EXPECT_EQ(neelsenv(0.1f, 14), 0.0);
  EXPECT_EQ(neelsenv(3.0f, 16), 0.0);
  EXPECT_EQ(neelsenv(1.0f, 13), 0.0);
}

// The map's momentum weight p^2 Q2max B / (D W) cancels the envelope B in
// the Q^2 acceptance, which is dsigma/dQ^2 p^2 Q2max / (D W): its bound is
// W.  The acceptance's largest value over the sphere with W from the
// scan's envelope, against the value the build found at the map's corners
// (momentum_acceptance_top): a dense probe of the sphere finds nothing
// above it, and comes within 0.2 % of it near the top corner where the
// build searched the peak there (above 10 GeV) or where the scan falls
// short by nearly the 1.4 % the build allows for below 10 GeV (the
// antineutrino at 7.88 GeV, top corner at 9.9993 GeV).  Where it reaches 1
// (the top corner's scan misses the peak: here 20, 55, 160 and 200 GeV), W
// is 1.2 times that value times the scan's W; elsewhere (1, 7.88, 10, 30,
// 100 GeV) it is the scan's.
struct Build {
  int ipar;
  float e, pf;
  bool raised;
  bool tight = true; // the probe comes within 0.2 % of the build's value
};
void PrintTo(const Build& b, std::ostream* os) {
  *os << "ipar " << b.ipar << " E " << b.e << " pfmax " << b.pf;
}
class MomentumBound : public ::testing::TestWithParam<Build> {};

TEST_P(MomentumBound, RaisedWhereTheAcceptanceReachesOne) {
  const Build b = GetParam();
  nenupr.pfmax = nenupr.pfsurf = b.pf;
  float pf[3];
  int ierr = 0;
  capture_stdout([&] { neelsspff(b.e, b.ipar, pf, 0, ierr); });
  ASSERT_EQ(ierr, 0);
  const double top = qe_detail::momentum_acceptance_top();
  const bool raised = qe_detail::momentum_bound_raised();
  EXPECT_EQ(raised, b.raised) << "top " << top;
  EXPECT_EQ(raised, top > 1.0 - 1e-4);
  const double w = qe_detail::momentum_weight_bound();
  const double wscan = raised ? w / (1.2 * top) : w;
  const Masses m = masses(b.ipar);
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double best = 0.0;
  for (int i = 0; i < kProbe / 10 + 2000; ++i) {
    // Half the points near the top corner (p to pfmax, cosine to -1).
    const double x = u(gen), y = u(gen);
    const float p = (i % 2 ? 1.0f - static_cast<float>(std::pow(1e-7, x)) : static_cast<float>(x)) * b.pf;
    const float c = i % 2 ? -1.0f + 2.0f * static_cast<float>(std::pow(1e-7, y)) : 2.0f * static_cast<float>(y) - 1.0f;
    const float v[3] = {p * c, std::fabs(c) == 1.0f ? 0.0f : p * std::sqrt(1.0f - c * c), 0.0f};
    const float es = qe_detail::restframe_energy(b.e, v, m.min);
    float lo, hi;
    if (!(p < b.pf) || !qe_detail::q2_limits(es, qe_detail::lepton_mass(b.ipar, 0.0f), lo, hi))
      continue;
    const double d = qe_detail::momentum_map_density(p, c);
    if (!(d > 0.0)) continue;
    const float pa = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    best = std::max(best, probe_max(es, b.ipar, hi, 40) * pa * pa * hi / (d * wscan));
  }
  EXPECT_LE(best, top * (1.0 + 1e-5));
  if (b.tight) {
    EXPECT_GE(best, top * 0.998);
  }
  // Up to 10 GeV the build takes 1.014 times the scan's value for the peak
  // at a corner (1.0134 at most there, just below 10 GeV for the muon
  // antineutrino): never 1 with the margin of 1.02.
  const float corner[3] = {-b.pf, 0.0f, 0.0f};
  if (qe_detail::restframe_energy(b.e, corner, m.min) <= 10.0f) {
    EXPECT_LE(top, 1.014 / 1.02 + 1e-9);
  }
  if (raised) {
    EXPECT_NEAR(best * wscan / w, 1.0 / 1.2, 0.002);
  }
}

INSTANTIATE_TEST_SUITE_P(, MomentumBound,
                         ::testing::Values(Build{14, 1.0f, 0.225f, false, false},
                                           Build{-14, 7.8845f, 0.225f, false},
                                           Build{14, 10.0f, 0.225f, false},
                                           Build{14, 30.0f, 0.225f, false},
                                           Build{-14, 100.0f, 0.225f, false},
                                           Build{14, 20.0f, 0.225f, true},
                                           Build{14, 55.0f, 0.225f, true},
                                           Build{14, 160.0f, 0.225f, true},
                                           Build{-14, 200.0f, 0.225f, true},
                                           Build{-14, 200.0f, 0.231f, true}),
                         [](const auto& i) {
                           const Build& b = i.param;
                           return std::string(b.ipar > 0 ? "Nu" : "Nubar") +
                                  std::to_string(static_cast<int>(b.e)) + "GeV" +
                                  std::to_string(static_cast<int>(b.pf * 1000.0f + 0.5f));
                         });

// The raise decision at the limit.  Inside the map's cells the acceptance
// was found up to 2e-6 above its largest corner value, so a top from
// 1 - 1e-4 on raises W as one above 1 does.  Muon-neutrino builds on
// pfmax 0.225 near 14.3 GeV, where the top corner's scan misses the peak
// and the top crosses 1: at 14.195 GeV (top 0.99978) W stays the scan's;
// at 14.285 GeV (0.99992, between the limit and 1) and 14.365 GeV (1.00004)
// it is 1.2 top times the scan's, which changes by under 2 % over these
// energies.
TEST(QeEnvelope, RaisedFromTheLimitBelowOne) {
  EXPECT_FALSE(qe_detail::acceptance_raises(1.0 - 1e-4));
  EXPECT_TRUE(qe_detail::acceptance_raises(std::nextafter(1.0 - 1e-4, 2.0)));
  const struct {
    float e;
    double lo, hi; // where the build's top lies
    bool raised;
  } builds[] = {
      {14.195f, 0.9997, 1.0 - 1e-4, false},
      {14.285f, 1.0 - 1e-4, 1.0, true},
      {14.365f, 1.0, 1.0001, true},
  };
  nenupr.pfmax = nenupr.pfsurf = 0.225f;
  double w0 = 0.0;
  for (const auto& b : builds) {
    SCOPED_TRACE(testing::Message() << "E " << b.e);
    float pf[3];
    int ierr = 0;
    capture_stdout([&] { neelsspff(b.e, 14, pf, 0, ierr); });
    ASSERT_EQ(ierr, 0);
    const double top = qe_detail::momentum_acceptance_top();
    ASSERT_GE(top, b.lo);
    ASSERT_LT(top, b.hi);
    EXPECT_EQ(qe_detail::momentum_bound_raised(), b.raised) << "top " << top;
    const double w = qe_detail::momentum_weight_bound();
    if (w0 == 0.0) w0 = w;
    EXPECT_NEAR(w / w0, b.raised ? 1.2 * top : 1.0, 0.03) << "top " << top;
  }
}

// The map's top row stands for pfmax, also where 5 pfmax / 5 rounds above
// it in single precision (0.213, 0.219, 0.236, 0.242, 0.247 GeV/c among
// the values a card gives), where the row's Fermi-gas weight came out 0:
// the map's density then fell to 0 at the top of the sphere and the
// momentum weight, capped at 1, lost up to a quarter of the events.
TEST(QeEnvelope, MapTopRowAtPfmax) {
  for (float pf : {0.213f, 0.219f, 0.236f, 0.242f, 0.247f, 0.225f, 0.25f}) {
    SCOPED_TRACE(testing::Message() << "pfmax " << pf);
    nenupr.pfmax = nenupr.pfsurf = pf;
    float v[3];
    int ierr = 0;
    capture_stdout([&] { neelsspff(10.0f, 14, v, 0, ierr); });
    ASSERT_EQ(ierr, 0);
    const Masses m = masses(14);
    for (float c : {-1.0f, -0.6f, 0.2f, 1.0f}) {
      const float p = pf * (1.0f - 1e-6f);
      const float s = std::fabs(c) == 1.0f ? 0.0f : std::sqrt(1.0f - c * c);
      const float pn[3] = {pf * c, pf * s, 0.0f};
      const float es = qe_detail::restframe_energy(10.0f, pn, m.min);
      float sigma = 0.0f;
      capture_stdout([&] { sigma = fnelscrs(es, 14); });
      EXPECT_NEAR(qe_detail::momentum_map_density(p, c) / (pf * pf * sigma), 1.0, 1e-4) << c;
    }
  }
}

} // namespace
