// Interaction points, formation lengths and Fermi momenta in the nucleus,
// and the transport services the generation core calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/mathlib.h"
#include "deps/cern/ranlux.h"
#include "nucleus/decay.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
// Every statistical check below takes its 5-sigma tolerance from the sample count, so a smaller
// count widens the tolerances instead of failing them.
constexpr int kSamples = 20000;
#else
constexpr int kSamples = 100000;
#endif

// Oxygen as the target set-up fills it.
void set_oxygen() {
  // Fills the global target record that the Neranbll and Efrho tests read: radius 2.69 fm and
  // diffuseness 0.40961 fm, and a sixth field equal to the 2.5 c bound used by the
  // interaction-point test.
  eftarget =
      EftargetRecord{16.0f, 8.0f, 2.69f, 2.69f, 0.40961f, 2.5f * 2.69f, 0.99859619f, 2.73f, 0.0f};
}

float len3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(ShellDensity, TableValuesAndLimits) {
  float d;
  vcpswave(12.5f, d);
  // The density is p^2 times a per-bin factor: 12.5^2 * 3.9 = 609.375. At the shell's end (225 for
  // s, 275 for p) it is zero.
  EXPECT_FLOAT_EQ(d, 12.5f * 12.5f * 3.9f);
  vcpswave(225.0f, d);
  EXPECT_EQ(d, 0.0f);
  vcppwave(275.0f, d);
  EXPECT_EQ(d, 0.0f);
  vcppwave(150.0f, d);
  EXPECT_FLOAT_EQ(d, 150.0f * 150.0f * 3.8f);
  vcppwave(262.5f, d);
  EXPECT_FLOAT_EQ(d, 262.5f * 262.5f * 0.2f);
}

TEST(ShellMomenta, DrawOrderRangesAndShellShare) {
  {
    // s shell chosen (0.1 < 0.25); P = 0.5 * 225; accepted at once.
    RluScript g({0.1f, 0.5f, 0.001f});
    float p;
    int iwav = -1;
    // The draw order is shell choice, momentum fraction of the shell's end, then acceptance
    // number. A count of three means one try.
    rnferm(p, iwav);
    EXPECT_EQ(iwav, 0);
    EXPECT_FLOAT_EQ(p, 112.5f);
    EXPECT_EQ(rlu_count(), 3u);
  }
  {
    // p shell; first pair rejected (P = 0.99 * 275 has density 0.0x), then
    // P = 0.4 * 275 accepted.
    RluScript g({0.3f, 0.99f, 0.9f, 0.4f, 0.5f});
    float p;
    int iwav = -1;
    rnferm(p, iwav);
    EXPECT_EQ(iwav, 1);
    EXPECT_FLOAT_EQ(p, 0.4f * 275.0f);
    EXPECT_EQ(rlu_count(), 5u);
  }
  // With a fixed seed, each momentum must stay below its shell's end. The s share must be 0.25
  // within 5 binomial sigma; for 100000 samples that is 5 * 0.00137.
  rlu_seed(31);
  int ns = 0;
  float smax = 0, pmax = 0;
  for (int i = 0; i < kSamples; ++i) {
    float p;
    int iwav;
    rnferm(p, iwav);
    if (iwav == 0)
      ++ns, smax = std::max(smax, p);
    else
      pmax = std::max(pmax, p);
  }
  EXPECT_LT(smax, 225.0f);
  EXPECT_LT(pmax, 275.0f);
  EXPECT_NEAR(double(ns) / kSamples, 0.25, 5 * std::sqrt(0.25 * 0.75 / kSamples));
}

TEST(Nefrmmom, UniformSphereMomentsAndOneLine) {
  // pfmax is given in GeV, but the momenta come out in MeV (times 1000), so every P must be at
  // most 225.
  nenupr.pfmax = 0.225f;
  rlu_seed(41);
  double s1 = 0, s2 = 0;
  float top = 0;
  int iwav = 0;
  std::string out = capture_stdout([&] {
    for (int i = 0; i < kSamples / 5; ++i) {
      float p;
      nefrmmom(p, iwav);
      s1 += p, s2 += double(p) * p;
      top = std::max(top, p);
    }
  });
  // Many calls print the notice exactly once.
  EXPECT_EQ(out, "Use Flat distribution for PF\n");
  EXPECT_EQ(iwav, 1);
  EXPECT_LE(top, 225.0f);
  // P distributed as P^2 on [0, pF]: <P> = 3/4 pF (sigma 0.194 pF/sqrt n),
  // <P^2> = 3/5 pF^2 (sigma 0.245 pF^2/sqrt n).
  const int n = kSamples / 5;
  // For P^2 on [0, 1], the mean is 3/4. The variance is 3/5 - 9/16 = 0.0375, so sigma is 0.194.
  EXPECT_NEAR(s1 / n / 225.0, 0.75, 5 * 0.194 / std::sqrt(n));
  EXPECT_NEAR(s2 / n / (225.0 * 225.0), 0.6, 5 * 0.245 / std::sqrt(n));
  // The acceptance is one in thirty: on average 60 draws per call.
  {
    // XHIT 0.253 > (202.5/1000)^2 = 0.041 is rejected, 0.0253 accepted.
    RluScript g({0.5f, 0.9f, 0.05f, 0.9f});
    float p;
    nefrmmom(p, iwav);
    // Four numbers mean two tries of two. The accepted momentum is 1000 * 0.225 * 0.9 = 202.5 MeV.
    EXPECT_EQ(rlu_count(), 4u);
    EXPECT_FLOAT_EQ(p, 1000.0f * 0.225f * 0.9f);
  }
}

TEST(Neranbll, InteractionPointsFollowTheDensityWithinTheCut) {
  set_oxygen();
  nenupr.iformlen = 1;
  rlu_seed(51);
  const float zero[3] = {0, 0, 0};
  const float rcut = 2.5f * 2.69f;
  double sr = 0;
  float rmax = 0;
  for (int i = 0; i < kSamples; ++i) {
    float x[3];
    neranbll(zero, zero, x);
    const float r = len3(x);
    rmax = std::max(rmax, r);
    sr += r;
  }
  // The 1e-6 relative slack allows for float rounding at the cut.
  EXPECT_LE(rmax, rcut * (1 + 1e-6f));
  // Mean radius of r^2 rho(r) on [0, 2.5 c].
  auto w = [](double r) { return r * r / (std::exp((r - 2.69) / 0.40961) + 1); };
  // The expected mean radius comes from numerical integrals of r^2 rho(r) over the cut. Its sigma
  // comes from the variance m2 - mean^2.
  const double norm = dgauss(w, 0.0, rcut, 1e-10);
  const double mean = dgauss([&](double r) { return r * w(r); }, 0.0, rcut, 1e-10) / norm;
  const double m2 = dgauss([&](double r) { return r * r * w(r); }, 0.0, rcut, 1e-10) / norm;
  EXPECT_NEAR(sr / kSamples, mean, 5 * std::sqrt((m2 - mean * mean) / kSamples));
}

TEST(Neranbll, FormationLength) {
  set_oxygen();
  const float xin[3] = {0.5f, -1.0f, 2.0f};
  const float pmom[3] = {0.0f, 0.6f, 0.8f}; // 1 GeV/c
  nenupr.iformlen = 1;
  rlu_seed(61);
  double s = 0;
  for (int i = 0; i < kSamples; ++i) {
    float x[3];
    neranbll(pmom, xin, x);
    const float d[3] = {x[0] - xin[0], x[1] - xin[1], x[2] - xin[2]};
    ASSERT_NEAR(d[0], 0.0f, 1e-6f);
    // The x part stays at zero, and y:z stays at 0.6:0.8, so the displacement lies along PMOM.
    ASSERT_NEAR(d[1] * 0.8f - d[2] * 0.6f, 0.0f, 1e-4f); // along PMOM
    s += len3(d);
  }
  // Exponential with mean 1 / 0.08 / 5.07 = 2.4655 fm (sigma = mean/sqrt n).
  EXPECT_NEAR(s / kSamples, 1.0 / 0.08 / 5.07, 5 * 2.4655 / std::sqrt(kSamples));
  // Switched off: XIN exactly, one number still drawn.
  nenupr.iformlen = 0;
  RluScript g({0.3f});
  float x[3];
  neranbll(pmom, xin, x);
  EXPECT_EQ(rlu_count(), 1u);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(x[j], xin[j]);
  nenupr.iformlen = 1;
}

TEST(Efrho, FermiWeight) {
  set_oxygen();
  // efrho is r^2 / (exp((r - c) / a) + 1). At r = c the exponential is 1, which gives c^2 / 2.
  EXPECT_EQ(efrho(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(efrho(2.69f), 2.69f * 2.69f / 2.0f);
  EXPECT_NEAR(efrho(1.0f), 1.0f / (std::exp((1.0f - 2.69f) / 0.40961f) + 1.0f), 1e-7f);
}

TEST(OmegaDecay, BranchingFractionsAndConservation) {
  rlu_seed(71);
  const float p[3] = {300.0f, -200.0f, 650.0f};
  const float e0 = std::sqrt(782.0f * 782.0f + 300.0f * 300 + 200.0f * 200 + 650.0f * 650);
  int count[3] = {0, 0, 0};
  const int n = kSamples / 2;
  for (int ev = 0; ev < n; ++ev) {
    // The third slot is preset to 999 and 9s, so the two-body branches can be checked for leaving
    // it alone.
    int nd = 0, ids[3] = {0, 0, 999};
    float pd[3][3] = {{0, 0, 0}, {0, 0, 0}, {9, 9, 9}};
    efomegadcy(p, nd, ids, pd);
    float mass[3];
    if (nd == 3) {
      ASSERT_EQ(ids[0], 211);
      ASSERT_EQ(ids[1], -211);
      ASSERT_EQ(ids[2], 111);
      mass[0] = 140, mass[1] = 140, mass[2] = 135;
      ++count[0];
    } else {
      ASSERT_EQ(nd, 2);
      ASSERT_EQ(ids[2], 999); // left as it was
      ASSERT_EQ(pd[2][0], 9.0f);
      if (ids[0] == 111) {
        ASSERT_EQ(ids[1], 22);
        mass[0] = 135, mass[1] = 0;
        ++count[1];
      } else {
        ASSERT_EQ(ids[0], 211);
        ASSERT_EQ(ids[1], -211);
        mass[0] = 140, mass[1] = 140;
        ++count[2];
      }
    }
    float s[3] = {0, 0, 0}, e = 0;
    for (int k = 0; k < nd; ++k) {
      for (int i = 0; i < 3; ++i) s[i] += pd[k][i];
      e += std::sqrt(pd[k][0] * pd[k][0] + pd[k][1] * pd[k][1] + pd[k][2] * pd[k][2] +
                     mass[k] * mass[k]);
    }
    // The daughters' momenta must add up to the parent's, and their energies to e0 with the 782
    // MeV mass.
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(s[i], p[i], 0.05f) << ev;
    ASSERT_NEAR(e, e0, 0.05f) << ev;
  }
  // The three fractions are divided by their sum 0.994, so they total one.
  const double f[3] = {0.888 / 0.994, 0.085 / 0.994, 0.021 / 0.994};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(double(count[k]) / n, f[k], 5 * std::sqrt(f[k] * (1 - f[k]) / n)) << k;
}

TEST(OmegaDecay, ThreeAndTwoBodyHelpers) {
  rlu_seed(81);
  for (int k = 0; k < 1000; ++k) {
    float q1[3], q2[3], q3[3];
    dcy3bd(782.0f, 140.0f, 140.0f, 135.0f, q1, q2, q3);
    auto e = [](const float* q, float m) {
      return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + m * m);
    };
    // The decay is made at rest, so the momenta cancel and the energies sum to the parent mass.
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(q1[i] + q2[i] + q3[i], 0.0f, 1e-3f);
    ASSERT_NEAR(e(q1, 140) + e(q2, 140) + e(q3, 135), 782.0f, 0.02f);
  }
  float z[3] = {0, 0, 0};
  // A zero vector stays zero rather than being divided by its zero length.
  normalize3body(z);
  EXPECT_EQ(z[0], 0.0f);
  float c = 1.5f, v[3] = {0, 0, 1}, out[3];
  // A cosine above one is clamped to 1 in the caller's variable, so the result lies along v.
  scatvec3body(v, c, out);
  EXPECT_EQ(c, 1.0f); // clamped in place
  EXPECT_NEAR(out[2], 1.0f, 1e-6f);
  // Below threshold: a line, and PCM is kept.
  float pcm = -5.0f;
  std::string line = capture_stdout([&] { dcy2bd(1000.0f, 939.0f, 140.0f, pcm); });
  // 1000 is below 939 + 140 = 1079, so a line is printed and PCM is left as it was.
  EXPECT_EQ(line, " ** ERROR **  1000.0<  939.0+  140.0\n");
  EXPECT_EQ(pcm, -5.0f);
  dcy2bd(782.0f, 135.0f, 0.0f, pcm);
  // With a massless second daughter, pcm = (782^2 - 135^2) / (2 * 782), about 379.35.
  EXPECT_NEAR(pcm, (782.0f * 782.0f - 135.0f * 135.0f) / (2 * 782.0f), 1e-3f);
  // An eta and a nucleon at rest.
  const float rest[3] = {0, 0, 0};
  float w = 0, pcms = -1;
  // With both particles at rest, W is the mass sum 940 + 550 = 1490 and the c.m. momentum is zero.
  ainvms(940.0f, 550.0f, rest, rest, w, pcms);
  EXPECT_EQ(w, 1490.0f);
  EXPECT_EQ(pcms, 0.0f);
  // gamfct(0.6) = 1 / sqrt(1 - 0.36) = 1.25. At beta 1 and at NaN it returns 10000.
  EXPECT_EQ(gamfct(1.0f), 10000.0f);
  EXPECT_EQ(gamfct(std::nanf("")), 10000.0f);
  EXPECT_FLOAT_EQ(gamfct(0.6f), 1.25f);
}

TEST(TransportServices, VersionsAndPassThroughStandIns) {
  int v = 0;
  eflibver(v);
  EXPECT_EQ(v, 191);
  nrlibver(v);
  EXPECT_EQ(v, 100);
  RluScript g({});
  const float x[3] = {1, 2, 3}, pin[3] = {100, -50, 20};
  int nabs = 5, nzig = 5, kfi = 0;
  float pout[3];
  // A proton (2212) keeps its code and momentum, with nabs -1 and nzig 0. The empty script with a
  // count of zero shows that neither call draws a number.
  eftrace(16, 8, 2212, x, pin, nabs, nzig, kfi, pout);
  EXPECT_EQ(nabs, -1);
  EXPECT_EQ(nzig, 0);
  EXPECT_EQ(kfi, 2212); // not a pion: passed through
  EXPECT_EQ(pout[0], 100.0f);
  nrintr();
  EXPECT_EQ(rlu_count(), 0u);
}

} // namespace
