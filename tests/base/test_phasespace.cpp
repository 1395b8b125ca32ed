// RAMBO phase space and its unweighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/phasespace.h"
#include "core/base/random.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

void seed_both(int32_t a, int32_t b) {
  capture_stdout([&] {
    rluxgo(3, a, 0, 0);
    rm48in(b, 0, 0);
  });
}

double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// Exact massless N-body phase-space volume (pi/2)^(N-1) W^(2N-4) /
// ((N-1)! (N-2)!).
double massless_volume(int n, double w) {
  return std::pow(std::acos(-1.0) / 2, n - 1) * std::pow(w, 2 * n - 4) /
         (factorial(n - 1) * factorial(n - 2));
}

TEST(Rambo, MasslessWeightIsTheExactVolumeAndMomentaBalance) {
  seed_both(1, 2);
  for (int n : {2, 3, 4, 7, 10, 30}) {
    const double w = 3.7;
    std::vector<double> xm(n, 0.0);
    std::vector<double> p(4 * n);
    double wt = 0;
    int ierr = -1;
    vcrambo(n, w, xm.data(), reinterpret_cast<double(*)[4]>(p.data()), wt, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(wt / massless_volume(n, w), 1.0, 1e-12) << n;
    double wtmax = 0;
    vcwtrmbo(n, w, xm.data(), wtmax);
    EXPECT_EQ(wtmax, wt);
    double s[4] = {0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
      const double* q = &p[4 * i];
      EXPECT_NEAR(q[3] * q[3] - (q[0] * q[0] + q[1] * q[1] + q[2] * q[2]), 0.0, 1e-12);
      for (int k = 0; k < 4; ++k) s[k] += q[k];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], 0.0, 1e-12);
    EXPECT_NEAR(s[3], w, 1e-12);
  }
}

TEST(Rambo, MassiveEventsBalanceAndWeightsBelowBound) {
  seed_both(3, 4);
  const double xm[4] = {0.938, 0.1396, 0.1396, 0.135};
  const double w = 2.0;
  double wtmax;
  vcwtrmbo(4, w, xm, wtmax);
  const int n = 2000;
  for (int ev = 0; ev < n; ++ev) {
    double p[4][4], wt;
    int ierr;
    vcrambo(4, w, xm, p, wt, ierr);
    ASSERT_EQ(ierr, 0);
    ASSERT_LE(wt, wtmax * (1 + 1e-12));
    double s[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const double m2 =
          p[i][3] * p[i][3] - p[i][0] * p[i][0] - p[i][1] * p[i][1] - p[i][2] * p[i][2];
      ASSERT_NEAR(m2, xm[i] * xm[i], 1e-12);
      for (int k = 0; k < 4; ++k) s[k] += p[i][k];
    }
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(s[k], 0.0, 1e-12);
    ASSERT_NEAR(s[3], w, 1e-12);
  }
  // Two-body phase space has the closed form pi q / W (q the decay momentum
  // in the rest frame); RAMBO's mean weight must reproduce it.
  const double m1 = 0.938, m2 = 0.1396, w2 = 1.5;
  const double q =
      std::sqrt((w2 * w2 - (m1 + m2) * (m1 + m2)) * (w2 * w2 - (m1 - m2) * (m1 - m2))) / (2 * w2);
  const double xm2[2] = {m1, m2};
  double p[2][4], wt;
  int ierr;
  vcrambo(2, w2, xm2, p, wt, ierr);
  EXPECT_NEAR(wt, std::acos(-1.0) * q / w2, 1e-12);
}

TEST(Phsvct, MasslessFirstTryDrawCountsAndBackToBack) {
  seed_both(11, 12);
  // All masses zero: the weight equals the bound, the first try is taken:
  // 4N RM48 numbers and one rlu number.
  const float am[3] = {0, 0, 0};
  float pm[3][3];
  int ierr = -1;
  capture_stdout([] { rm48in(12, 0, 0); });
  rlu_script(nullptr, 0);
  vcphsvct(1.5f, am, 3, pm, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rlu_count(), 1u);
  double after, ref[13];
  rm48(&after, 1);
  capture_stdout([] { rm48in(12, 0, 0); });
  rm48(ref, 13);
  EXPECT_EQ(after, ref[12]); // RAMBO took exactly 4N = 12 numbers

  // N = 2 with masses: back to back, equal magnitude, energies add to W.
  const float am2[2] = {0.938f, 0.1396f};
  float p2[2][3];
  vcphsvct(1.4f, am2, 2, p2, ierr);
  ASSERT_EQ(ierr, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(p2[0][i], -p2[1][i], 1e-6f);
  auto en = [](const float* p, float m) {
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + m * m);
  };
  EXPECT_NEAR(en(p2[0], am2[0]) + en(p2[1], am2[1]), 1.4f, 2e-6f);
}

TEST(Phsvct, FiveBodyBalanceAndReproducible) {
  const float am[5] = {0.938f, 0.1396f, 0.1396f, 0.135f, 0.135f};
  float a[5][3], b[5][3];
  int ierr;
  seed_both(21, 22);
  vcphsvct(2.5f, am, 5, a, ierr);
  ASSERT_EQ(ierr, 0);
  seed_both(21, 22);
  vcphsvct(2.5f, am, 5, b, ierr);
  float s[3] = {0, 0, 0};
  float e = 0;
  for (int k = 0; k < 5; ++k) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(a[k][i], b[k][i]);
      s[i] += a[k][i];
    }
    e += std::sqrt(a[k][0] * a[k][0] + a[k][1] * a[k][1] + a[k][2] * a[k][2] + am[k] * am[k]);
  }
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i], 0.0f, 1e-5f);
  EXPECT_NEAR(e, 2.5f, 1e-5f);
}

TEST(Phsvct, ThresholdAndCapacityRefusals) {
  const float am[2] = {1.0f, 1.0f};
  float pm[2][3] = {{7, 7, 7}, {7, 7, 7}};
  int ierr = 0;
  rlu_script(nullptr, 0);
  std::string out = capture_stdout([&] { vcphsvct(1.9f, am, 2, pm, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(rlu_count(), 0u);
  EXPECT_EQ(pm[0][0], 7.0f); // untouched

  // More than ten bodies: refused, nothing written past the caller's array.
  std::vector<float> m11(11, 0.0f);
  std::vector<float> p11(3 * 11 + 3, 5.0f);
  out = capture_stdout(
      [&] { vcphsvct(10.0f, m11.data(), 11, reinterpret_cast<float(*)[3]>(p11.data()), ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out, " VCPHSVCT : # OF PARTICLES =   11 IS MORE THAN 10\n");
  for (float v : p11) EXPECT_EQ(v, 5.0f);
  EXPECT_EQ(rlu_count(), 0u);

  // W exactly the sum of the masses: no weight is ever accepted.
  seed_both(5, 6);
  const float am3[2] = {0.5f, 0.25f};
  out = capture_stdout([&] { vcphsvct(0.75f, am3, 2, pm, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out.rfind("  ITERATION ERROR AT PHSVCT :         1001\n", 0), 0u) << out;
  EXPECT_NE(out.find("\n  LAST RAMBO WEIGHT : "), std::string::npos);
  EXPECT_NE(out.find("\n           2  BODY : "), std::string::npos) << out;
}

TEST(Rambo, MessagesCountersAndSeventhErrorStops) {
  seed_both(7, 8);
  // The mass failure of RAMBO itself, with its format and the mass line.
  const double xm[2] = {1.0, 2.0};
  double p[2][4], wt;
  int ierr = 0;
  std::string out = capture_stdout([&] { vcrambo(2, 2.5, xm, p, wt, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out.substr(0, out.find('\n')),
            " RAMBO FAILS : TOTAL MASS =   0.300000D+01 IS NOT SMALLER THAN TOTAL ENERGY =   "
            "0.250000D+01");
  // One particle through vcphsvct: the count failure, then " RAMBO ERROR ".
  const float one[1] = {0.1f};
  float pm[1][3];
  out = capture_stdout([&] { vcphsvct(1.0f, one, 1, pm, ierr); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(out,
            " RAMBO FAILS : # OF PARTICLES =    1 IS NOT ALLOWED\n  RAMBO ERROR            1\n");
  // Five more count failures return; the seventh stops with status 1.
  for (int k = 0; k < 5; ++k) {
    int st = 0;
    capture_stdout([&] { vcrambo(1, 1.0, xm, p, wt, ierr); }, &st);
    EXPECT_EQ(st, -1) << k;
    EXPECT_EQ(ierr, 1);
  }
  int st = 0;
  capture_stdout([&] { vcrambo(101, 1.0, xm, p, wt, ierr); }, &st);
  EXPECT_EQ(st, 1);
  // Weight warnings: a huge energy overflows the massless weight.
  std::vector<double> z(40, 0.0);
  std::vector<double> p40(4 * 40);
  out = capture_stdout(
      [&] { vcrambo(40, 1e3, z.data(), reinterpret_cast<double(*)[4]>(p40.data()), wt, ierr); });
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(out.substr(0, 28), " RAMBO WARNS : WEIGHT = EXP(") << out;
  EXPECT_NE(out.find(") MAY OVERFLOW"), std::string::npos) << out;
}

} // namespace

namespace {

double kallen(double a, double b, double c) {
  return a * a + b * b + c * c - 2 * (a * b + b * c + c * a);
}

// Three-body phase-space density in the pair mass squared s_ij of bodies
// i, j (k the third), up to a constant: the length of the Dalitz-plot
// strip, sqrt(lambda(s, mi^2, mj^2) lambda(M^2, s, mk^2)) / s.
double dalitz_strip(double s, double mi, double mj, double mk, double big_m) {
  const double a = kallen(s, mi * mi, mj * mj), b = kallen(big_m * big_m, s, mk * mk);
  return a > 0 && b > 0 ? std::sqrt(a * b) / s : 0.0;
}

} // namespace

TEST(Phsvct, MassiveThreeBodyFillsTheDalitzPlotUniformly) {
  // N pi pi at W = 1.6 GeV: the projections of unweighted events on each
  // pair mass squared follow the integrals of the flat Dalitz density.
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kEvents = 30000;
#else
  constexpr int kEvents = 200000;
#endif
  constexpr int kBins = 20;
  const float am[3] = {0.938f, 0.1396f, 0.135f};
  const double w = 1.6;
  seed_both(31, 32);
  // Pairs (0,1), (1,2), (0,2).
  const int pair[3][3] = {{0, 1, 2}, {1, 2, 0}, {0, 2, 1}};
  std::vector<double> hist(3 * kBins, 0.0);
  double lo[3], hi[3];
  for (int q = 0; q < 3; ++q) {
    const double mi = am[pair[q][0]], mj = am[pair[q][1]], mk = am[pair[q][2]];
    lo[q] = (mi + mj) * (mi + mj);
    hi[q] = (w - mk) * (w - mk);
  }
  float pm[3][3];
  for (int ev = 0; ev < kEvents; ++ev) {
    int ierr = 0;
    vcphsvct(static_cast<float>(w), am, 3, pm, ierr);
    ASSERT_EQ(ierr, 0);
    for (int q = 0; q < 3; ++q) {
      const int i = pair[q][0], j = pair[q][1];
      double e = 0, px = 0, py = 0, pz = 0;
      for (int b : {i, j}) {
        const double p2 =
            double(pm[b][0]) * pm[b][0] + double(pm[b][1]) * pm[b][1] + double(pm[b][2]) * pm[b][2];
        e += std::sqrt(p2 + double(am[b]) * am[b]);
        px += pm[b][0], py += pm[b][1], pz += pm[b][2];
      }
      const double s = e * e - px * px - py * py - pz * pz;
      int bin = static_cast<int>((s - lo[q]) / (hi[q] - lo[q]) * kBins);
      bin = std::min(std::max(bin, 0), kBins - 1);
      hist[q * kBins + bin] += 1;
    }
  }
  for (int q = 0; q < 3; ++q) {
    const double mi = am[pair[q][0]], mj = am[pair[q][1]], mk = am[pair[q][2]];
    // Expected fractions by Simpson's rule on each bin.
    std::vector<double> want(kBins);
    double total = 0;
    for (int b = 0; b < kBins; ++b) {
      const int m = 200;
      const double a = lo[q] + (hi[q] - lo[q]) * b / kBins, h = (hi[q] - lo[q]) / kBins / m;
      double sum = 0;
      for (int t = 0; t <= m; ++t) {
        const double wgt = (t == 0 || t == m) ? 1 : (t % 2 ? 4 : 2);
        sum += wgt * dalitz_strip(a + t * h, mi, mj, mk, w);
      }
      want[b] = sum * h / 3;
      total += want[b];
    }
    double chi2 = 0;
    for (int b = 0; b < kBins; ++b) {
      const double mu = kEvents * want[b] / total;
      const double d = hist[q * kBins + b] - mu;
      chi2 += d * d / mu;
    }
    // 19 degrees of freedom: 45 is exceeded with probability 7e-4.
    EXPECT_LT(chi2, 45.0) << "pair " << q;
  }
}
