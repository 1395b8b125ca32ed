// Multi-pion final-state routines: charges, KNO density and multiplicity,
// charge assignment, Breit-Wigner mass, two-body momentum, Lorentz factor
// and the forward/backward test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/dis/mpifs.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

TEST(Mpifs, Necharge) {
  struct C {
    int code, q;
  };
  for (const C& c : {C{2112, 0}, C{-2212, -1}, C{2212, 1}, C{13, -1}, C{-13, 1}, C{11, -1},
                     C{-15, 1}, C{2224, 1}, C{22, 0}, C{111, 0}, C{-211, -1}, C{211, 1}, C{-14, 0},
                     C{310, 0}, C{313, 0}, C{-321, -1}})
    EXPECT_EQ(necharge(c.code), c.q) << c.code;
}

TEST(Mpifs, KnoDensity) {
  EXPECT_EQ(fnpkno(3, 1.0f), 0.0f);
  EXPECT_NEAR(fnpkno(1, 1.0f), 2.1f, 1e-5f);
  EXPECT_NEAR(fnpkno(0, 1.0f), 0.1f, 1e-6f);
  // z = 1/0.9 = 1.111: between 2.1 and 1.8 on the log scale.
  const float z = 1.0f / 0.9f;
  const float want =
      std::pow(10.0f, std::log10(2.1f) + (z - 1.0f) / 0.2f * (std::log10(1.8f) - std::log10(2.1f)));
  EXPECT_NEAR(fnpkno(1, 0.9f), want, 1e-5f);
  EXPECT_LT(fnpkno(1, 0.9f), 2.1f);
  EXPECT_GT(fnpkno(1, 0.9f), 1.8f);
}

TEST(Mpifs, MultiplicityDistribution) {
  // At W = 1.5, <n> = 1.83 ln 2.25 = 1.48 and k >= 5 has probability 0;
  // the frequencies follow psi(k/<n>).
  const float w = 1.5f;
  const float avn = 1.83f * std::log(w * w);
  double p[11] = {}, sum = 0;
  for (int k = 1; k <= 10; ++k) sum += p[k] = fnpkno(k, avn);
  EXPECT_EQ(p[5], 0.0);
  rluxgo(3, 314159265, 0, 0);
  const int n = 200000;
  int count[11] = {};
  for (int i = 0; i < n; ++i) {
    const int k = nemultip(w);
    ASSERT_GE(k, 1);
    ASSERT_LE(k, 10);
    ++count[k];
  }
  for (int k = 1; k <= 10; ++k) {
    const double pk = p[k] / sum;
    EXPECT_NEAR(count[k] / double(n), pk, 5 * std::sqrt(pk * (1 - pk) / n) + 1e-9) << k;
  }
  // One draw per call, compared with S(k) >= r.
  RluScript g;
  const float r[] = {0.0f};
  rlu_script(r, 1);
  EXPECT_EQ(nemultip(w), 1);
  EXPECT_EQ(rlu_count(), 1u);
}

TEST(Mpifs, ChargeAssignment) {
  RluScript g;
  // Neutrino CC on a neutron: the hadrons carry +1.
  nework = {};
  nework.ipne[1] = 2112;
  nework.ipne[2] = 13;
  // First try: proton (0.3), pi+ (0.1), pi0 (0.9): charge 2, rejected.
  // Second: neutron (0.7), pi+ (0.2), pi0 (0.8): charge 1, accepted.
  const float r[] = {0.3f, 0.1f, 0.9f, 0.7f, 0.2f, 0.8f};
  rlu_script(r, 6);
  EXPECT_EQ(nekindpa(3), 0);
  EXPECT_EQ(rlu_count(), 6u);
  EXPECT_EQ(nework.ipne[3], 2112);
  EXPECT_EQ(nework.ipne[4], 211);
  EXPECT_EQ(nework.ipne[5], 111);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(nework.iorgne[i], 2);
    EXPECT_EQ(nework.icrnne[i], 1);
  }
  // Boundaries of the pion charges.
  const float r2[] = {0.1f, 0.34965f, 0.6993f, 0.1f, 0.3496f, 0.6992f};
  nework.ipne[1] = 2212;
  nework.ipne[2] = 14; // neutral current on a proton: charge +1
  rlu_script(r2, 6);
  EXPECT_EQ(nekindpa(3), 0); // p pi- pi0 has charge 0: redrawn; p pi+ pi- accepted
  EXPECT_EQ(nework.ipne[3], 2212);
  EXPECT_EQ(nework.ipne[4], 211);
  EXPECT_EQ(nework.ipne[5], -211);
  // An impossible charge ends after the bound.
  rlu_script(nullptr, 0);
  rluxgo(3, 1, 0, 0);
  nework.ipne[1] = 2212;
  nework.ipne[2] = -11; // would need charge 0 from the nucleon alone... use MUL 1 with Q = 0
  nework.ipne[2] = 13;  // Q = 1 - (-1) = 2: impossible with a nucleon alone
  EXPECT_EQ(nekindpa(1), 1);
}

TEST(Mpifs, MassMomentumGamma) {
  float p = -1;
  nedcy2bd(1.232f, 0.938f, 0.14f, p);
  EXPECT_NEAR(p, 0.227f, 1e-3f);
  p = -1;
  const std::string out = capture_stdout([&] { nedcy2bd(1.0f, 0.938f, 0.14f, p); });
  EXPECT_EQ(out, " ** ERROR **     1.0<    0.9+    0.1\n");
  EXPECT_EQ(p, -1.0f);
  EXPECT_EQ(fngamfct(1.0f), 10000.0f);
  EXPECT_EQ(fngamfct(-1.5f), 10000.0f);
  EXPECT_NEAR(fngamfct(0.6f), 1.25f, 1e-6f);
  // rnmass: redrawn while M + MMIN >= WMAX.
  RluScript g;
  const float r[] = {0.99f, 0.5f};
  rlu_script(r, 2);
  EXPECT_NEAR(rnmass(1300.0f, 1232.0f, 0.0f, 115.0f), 1232.0f, 1e-3f);
  EXPECT_EQ(rlu_count(), 2u);
  const float r1[] = {0.25f};
  rlu_script(r1, 1);
  EXPECT_NEAR(rnmass(2000.0f, 1232.0f, 0.0f, 115.0f), 1232.0f + 57.5f * std::tan(-0.25f * 3.14159f),
              1e-3f);
}

TEST(Mpifs, ForwardBackwardTest) {
  RluScript g;
  int ichk = -1;
  rlu_script(nullptr, 0);
  const std::uint64_t c0 = rlu_count();
  nechkfb(1.4f, 3, 0, ichk);
  EXPECT_EQ(ichk, 1);
  EXPECT_EQ(rlu_count(), c0); // no draw at W <= 1.4
  // W = 1.9: avpif = 0.35 + 0.95 log10(3.61) = 0.880, avpib = 0.625, prf = 0.585.
  const float lw = std::log10(1.9f * 1.9f);
  const float avpif = 0.35f + 0.95f * lw, avpib = 0.5f + 0.225f * lw;
  const float prf = avpif / (avpif + avpib);
  // For N = 4 the largest ratio is at NF = 4; NF = 0 has ratio
  // ((1-prf)/prf)^4 of it.
  const float ratio0 = std::pow((1 - prf) / prf, 4.0f);
  const float r[] = {ratio0 * 0.99f, ratio0 * 1.01f, 0.999f};
  rlu_script(r, 3);
  nechkfb(1.9f, 4, 0, ichk);
  EXPECT_EQ(ichk, 1);
  nechkfb(1.9f, 4, 0, ichk);
  EXPECT_EQ(ichk, 0);
  nechkfb(1.9f, 4, 4, ichk);
  EXPECT_EQ(ichk, 1);
  EXPECT_EQ(rlu_count(), 3u);
}
