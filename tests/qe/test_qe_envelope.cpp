// The dsigma/dQ^2 envelope of the quasi-elastic Q^2 acceptance: the scan
// with the rest-frame lepton test near threshold, where only part of the
// Q^2 grid has a physical lepton; and the bound-nucleon envelope against
// the largest dsigma/dQ^2 over the Q^2 a try can draw, raised to 1.2 times
// it where the scan lies below it and the scan's value bit for bit where
// it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/qe/qe.h"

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
double probe_max(float e, int ipar, float q2max) {
  float lo, hi;
  qe_detail::q2_limits(e, qe_detail::lepton_mass(ipar, 0.0f), lo, hi);
  std::mt19937_64 gen(99);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double big = 0.0;
  for (int i = 0; i < kProbe; ++i) {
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

struct EnvCase {
  int ipar;
  float e;       // rest-frame energy
  bool raised;   // the scan lies below the peak
  double excess; // smallest peak/scan where raised
};

// Where the scan's Q^2 grid misses the peak (above a few GeV its first
// points have no physical muon, or the antineutrino peak at the lower
// limit lies between grid points) the envelope is 1.2 times the largest
// dsigma/dQ^2; elsewhere it is the scan's, bit for bit.  No draws.
TEST(QeEnvelope, BoundEnvelopeAboveEveryValue) {
  const EnvCase cases[] = {
      {14, 200.0f, true, 1.3}, {14, 30.0f, true, 1.03},    {14, 1.5f, true, 1.0001},
      {-14, 1.0f, true, 1.002}, {16, 10.0f, true, 1.0},     {14, 1.0f, true, 1.0},
      {14, 10.0f, false, 0.0}, {14, 100.0f, false, 0.0},   {14, 1000.0f, false, 0.0},
      {-12, 1.0f, false, 0.0}, {14, 0.15f, false, 0.0},
  };
  for (const EnvCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ipar " << c.ipar << " E* " << c.e);
    const Masses m = masses(c.ipar);
    float lo, hi;
    ASSERT_TRUE(qe_detail::q2_limits(c.e, qe_detail::lepton_mass(c.ipar, 0.0f), lo, hi));
    const std::uint64_t n0 = rlu_count();
    const double env = neelsenv(c.e, c.ipar);
    EXPECT_EQ(rlu_count(), n0) << "the envelope draws random numbers";
    const double scan = qe_detail::envelope_scan(c.e, c.ipar, hi, false, m.mlep, m.min);
    const double peak = qe_detail::dsigma_peak(c.e, c.ipar, hi);
    const double probe = probe_max(c.e, c.ipar, hi);
    EXPECT_LE(probe, peak * (1.0 + 1e-12)) << "the peak search misses " << probe;
    EXPECT_GE(env, probe);
    if (c.raised) {
      EXPECT_LT(scan, probe) << "the scan reaches the peak here";
      EXPECT_GE(peak / scan, c.excess);
      EXPECT_EQ(env, 1.2 * peak);
    } else {
      EXPECT_EQ(std::memcmp(&env, &scan, sizeof env), 0) << env << " " << scan;
    }
  }
  // Below the flavour's threshold, and for another code, there is none.
  EXPECT_EQ(neelsenv(0.1f, 14), 0.0);
  EXPECT_EQ(neelsenv(3.0f, 16), 0.0);
  EXPECT_EQ(neelsenv(1.0f, 13), 0.0);
}

} // namespace
