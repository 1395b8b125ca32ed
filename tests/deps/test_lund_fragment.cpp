// Hadron level of the Lund layer: flavour statistics at a string break,
// transverse momentum, the fragmentation function, masses, the collapse of
// small systems, string fragmentation and decays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "deps/cern/ranlux.h"
#include "deps/lund/lufrag.h"
#include "deps/lund/luvec.h"
#include "tests/support/lund_setup.h"

namespace {

double binom_sigma(double p, int n) { return std::sqrt(p * (1.0 - p) / n); }

// Flavour choice at a u-quark end: baryon share, new-flavour ratios,
// vector shares and pseudoscalar mixing.  An eta' is kept with probability
// 0.4, otherwise the whole choice is redone, which enters every ratio.
TEST(LundFlavour, QuarkEndStatistics) {
  rluxgo(3, 11, 0, 0);
  const int n = 400000 / kLundScale;
  int nbar = 0, nmes = 0, nq[4] = {0, 0, 0, 0}, npi = 0, nrho = 0, nk = 0, nkst = 0;
  int ndiag[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    int kfl3;
    const int kf = lukfdi(2, 0, kfl3);
    ASSERT_NE(kf, 0);
    if (std::abs(kf) > 1000) {
      ++nbar;
      ASSERT_TRUE(lu_isdiquark(kfl3) && kfl3 > 0) << "the antidiquark remains";
      continue;
    }
    ++nmes;
    ASSERT_LT(kfl3, 0);
    ++nq[-kfl3];
    if (kf == 211) ++npi;
    if (kf == 213) ++nrho;
    if (kf == 321) ++nk;
    if (kf == 323) ++nkst;
    if (kf == 111) ++ndiag[0];
    if (kf == 221) ++ndiag[1];
    if (kf == 331) ++ndiag[2];
  }
  const double pb = 0.1 / 1.1;
  const double rej = (1 - pb) * (1.0 / 2.3) * 0.5 * 0.25 * 0.6; // rejected eta' fraction
  EXPECT_NEAR(double(nbar) / n, pb / (1 - rej), 4 * binom_sigma(0.094, n));
  const double wd = 1.0, wu = 1.0 - 0.5 * 0.25 * 0.6, ws = 0.3, wt = wd + wu + ws;
  EXPECT_NEAR(double(nq[1]) / nmes, wd / wt, 4 * binom_sigma(0.45, nmes));
  EXPECT_NEAR(double(nq[2]) / nmes, wu / wt, 4 * binom_sigma(0.42, nmes));
  EXPECT_NEAR(double(nq[3]) / nmes, ws / wt, 4 * binom_sigma(0.13, nmes));
  EXPECT_NEAR(double(nrho) / (npi + nrho), 0.5, 4 * binom_sigma(0.5, npi + nrho));
  EXPECT_NEAR(double(nkst) / (nk + nkst), 0.6, 4 * binom_sigma(0.6, nk + nkst));
  const int nd = ndiag[0] + ndiag[1] + ndiag[2];
  EXPECT_NEAR(double(ndiag[0]) / nd, 0.5 / 0.85, 4 * binom_sigma(0.588, nd));
  EXPECT_NEAR(double(ndiag[1]) / nd, 0.25 / 0.85, 4 * binom_sigma(0.294, nd));
  EXPECT_NEAR(double(ndiag[2]) / nd, 0.1 / 0.85, 4 * binom_sigma(0.118, nd));
}

// Popcorn at a ud diquark end: a meson instead of a baryon with probability
// w/(1+w), w = 2.3635/(3 * 1.4907) for spin 0 and 2.3635 for spin 1;
// redone choices after a rejected eta' lower it slightly.
TEST(LundFlavour, PopcornAtDiquarkEnds) {
  rluxgo(3, 12, 0, 0);
  const int n = 200000 / kLundScale;
  for (int dq : {2101, 2103}) {
    int nmes = 0, nbar = 0;
    for (int i = 0; i < n; ++i) {
      int kfl3;
      const int kf = lukfdi(dq, 0, kfl3);
      ASSERT_NE(kf, 0);
      if (std::abs(kf) < 1000) {
        ++nmes;
        ASSERT_TRUE(lu_isdiquark(kfl3) && kfl3 < 0) << kfl3;
      } else {
        ++nbar;
        ASSERT_TRUE(kfl3 > 0 && kfl3 <= 3);
      }
    }
    const double w = dq == 2101 ? 2.3635 / (3 * 1.4907) : 2.3635;
    const double p = w / (1 + w);
    // A popcorn meson is flavour-diagonal with probability 1/(1 + 0.803 +
    // 0.0949): the staying and new quarks are equal with weight 0.803.
    const double r = 1.0 / (0.803 + 1.0 + 0.3 * std::sqrt(0.4) * 0.5) * 0.5 * 0.25 * 0.6;
    const double expect = p * (1 - r) / (1 - p * r);
    EXPECT_NEAR(double(nmes) / n, expect, 4 * binom_sigma(p, n) + 0.002) << dq;
  }
  // Baryons of a (ud)0 end: p and n only from u and d, Lambda from s.
  int dummy;
  for (int i = 0; i < 1000; ++i) {
    const int kf = lukfdi(2101, 3, dummy, true);
    ASSERT_EQ(kf, 3122);
  }
  EXPECT_EQ(lukfdi(2203, 2, dummy, true), 2224);
  EXPECT_EQ(lukfdi(2101, 2103, dummy), 0) << "two diquarks make no hadron";
  EXPECT_EQ(lukfdi(2, 1, dummy), 0) << "two quarks make no hadron";
}

TEST(LundFlavour, TransverseMomentum) {
  rluxgo(3, 13, 0, 0);
  const int n = 400000 / kLundScale;
  double s2 = 0.0;
  int ncore = 0;
  for (int i = 0; i < n; ++i) {
    double px, py;
    luptdi(px, py);
    s2 += px * px + py * py;
    ncore += px * px + py * py < 0.1296;
  }
  EXPECT_NEAR(s2 / n, 0.1296 * (0.99 + 0.04), 0.0015);
  // exp(-pT^2/0.1296) core: P(pT^2 < 0.1296) = 1 - 1/e (the tail adds little).
  EXPECT_NEAR(double(ncore) / n, 0.99 * (1 - std::exp(-1.0)) + 0.01 * (1 - std::exp(-0.25)),
              4 * binom_sigma(0.63, n));
}

// Kolmogorov test of the z sampler against the cumulative of
// z^-c (1-z)^a exp(-b/z) for a light meson, a quark end making a baryon, a
// diquark end making a baryon and a charm end.
TEST(LundFlavour, FragmentationFunction) {
  rluxgo(3, 140, 0, 0);
  const double cases[4][3] = {
      {0.3, 1.0, 0.058}, {0.8, 1.5, 0.35}, {0.3, 0.5, 0.35}, {0.3, 2.4848, 2.3}};
  const int n = 100000 / kLundScale;
  for (const auto& c : cases) {
    const double a = c[0], cc = c[1], b = c[2];
    const int ng = 20000;
    std::vector<double> cdf(ng + 1, 0.0);
    for (int i = 0; i < ng; ++i) {
      const double z = (i + 0.5) / ng;
      cdf[i + 1] = cdf[i] + std::pow(z, -cc) * std::pow(1 - z, a) * std::exp(-b / z);
    }
    std::vector<double> zs(n);
    for (double& z : zs) z = luzsample(a, cc, b);
    std::sort(zs.begin(), zs.end());
    double dmax = 0.0;
    for (int i = 0; i < n; ++i) {
      const double t = zs[i] * ng;
      const int k = std::min(ng - 1, static_cast<int>(t));
      const double f = (cdf[k] + (t - k) * (cdf[k + 1] - cdf[k])) / cdf[ng];
      dmax = std::max({dmax, std::fabs(f - double(i) / n), std::fabs(f - double(i + 1) / n)});
    }
    EXPECT_LT(dmax * std::sqrt(double(n)), 1.95) << a << " " << cc << " " << b;
  }
  // The flavour rules: (a, c) of luzdis for the four kinds of break.
  EXPECT_NEAR(luconm(4), 1.6, 1e-12);
}

TEST(LundMasses, BreitWignerAndDiquarks) {
  rluxgo(3, 15, 0, 0);
  const int n = 100000 / kLundScale;
  int ncore = 0;
  double mmin = 9, mmax = 0;
  for (int i = 0; i < n; ++i) {
    const double m = lumass(113);
    mmin = std::min(mmin, m);
    mmax = std::max(mmax, m);
    ncore += std::fabs(m - 0.7683) < 0.0755;
  }
  EXPECT_GE(mmin, 0.3683 - 1e-12);
  EXPECT_LE(mmax, 1.1683 + 1e-12);
  EXPECT_LT(mmin, 0.38);
  EXPECT_GT(mmax, 1.15);
  EXPECT_NEAR(double(ncore) / n, std::atan(1.0) / std::atan(0.4 / 0.0755),
              4 * binom_sigma(0.57, n));
  EXPECT_EQ(lumass(2212), 0.9383);
  EXPECT_EQ(lumass(211), 0.1396);
  EXPECT_NEAR(ulmass(2101), 0.5793, 5e-5);
  EXPECT_NEAR(ulmass(2103), 0.7713, 5e-5);
  EXPECT_NEAR(ulmass(2203), 0.7713, 5e-5);
  EXPECT_NEAR(ulmass(3201), 0.8047, 5e-5);
  EXPECT_NEAR(ulmass(3203), 0.9295, 5e-5);
  EXPECT_NEAR(ulmass(3303), 1.0936, 5e-5);
  EXPECT_EQ(lucomp(-111), 0);
  EXPECT_GT(lucomp(-311), 0);
  EXPECT_EQ(lucomp(-311), lucomp(311));
  EXPECT_EQ(lucomp(999), 0);
  EXPECT_EQ(luchge(-2212), -3);
  EXPECT_EQ(luchge(2203), 4);
  EXPECT_EQ(luchge(-3), 1);
}

// A two-parton system of mass M along z at rest: lines 1 and 2.
void make_singlet(int f1, int f2, double m) {
  const double m1 = ulmass(f1), m2 = ulmass(f2), p = lupawt(m, m1, m2);
  lujets.n = 0;
  lu_append(2, f1, 0, {0, 0, p, std::sqrt(p * p + m1 * m1)}, m1);
  lu_append(1, f2, 0, {0, 0, -p, std::sqrt(p * p + m2 * m2)}, m2);
}

bool has_code(int kf) {
  for (int i = 1; i <= lujets.n; ++i)
    if (lujets.k[i - 1][1] == kf) return true;
  return false;
}

// Singlets less than 1 GeV above their constituent masses collapse.
TEST(LundStrings, CollapseThresholds) {
  rluxgo(3, 16, 0, 0);
  luframe_identity();
  ludat3_defaults();
  for (int i = 0; i < 200; ++i) {
    make_singlet(2, 2101, 1.97);
    ASSERT_EQ(luprep(), 0);
    ASSERT_TRUE(has_code(91));
    make_singlet(2, 2101, 1.98);
    ASSERT_EQ(luprep(), 0);
    ASSERT_FALSE(has_code(91));
    make_singlet(4, 2101, 3.2);
    ASSERT_EQ(luprep(), 0);
    ASSERT_TRUE(has_code(91));
    make_singlet(-1, 2, 1.64);
    ASSERT_EQ(luprep(), 0);
    ASSERT_TRUE(has_code(91));
    make_singlet(-1, 2, 1.66);
    ASSERT_EQ(luprep(), 0);
    ASSERT_FALSE(has_code(91));
  }
}

// A system too light for two hadrons becomes one, balancing its momentum
// with another entry; four-momentum is kept.
TEST(LundStrings, OneHadronCollapseKeepsFourMomentum) {
  rluxgo(3, 17, 0, 0);
  luframe_identity();
  for (int i = 0; i < 200; ++i) {
    make_singlet(2, 2101, 1.0);
    lu_append(1, 13, 0, {0.3, 0.1, 2.0, std::sqrt(0.1 + 4.0 + 0.1057 * 0.1057)}, 0.1057);
    double before[4] = {0, 0, 0, 0};
    for (int l = 1; l <= 3; ++l)
      for (int j = 0; j < 4; ++j) before[j] += lujets.p[l - 1][j];
    ASSERT_EQ(luprep(), 0);
    ASSERT_EQ(lujets.n, 5);
    ASSERT_EQ(lujets.k[3][1], 91);
    const int kf = lujets.k[4][1];
    ASSERT_TRUE(kf == 2212 || kf == 2214) << kf;
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(lujets.p[2][j] + lujets.p[4][j], before[j], 1e-12);
    const double* p = lujets.p[4];
    EXPECT_NEAR(p[3] * p[3] - p[0] * p[0] - p[1] * p[1] - p[2] * p[2], p[4] * p[4], 1e-9);
  }
}

// String fragmentation of u-ubar and u-(ud) strings: conservation, order
// along the string, primary multiplicity growing with ln W^2.
TEST(LundStrings, FragmentationConservesAndOrders) {
  rluxgo(3, 18, 0, 0);
  luframe_identity();
  lund_driver_settings(12, 1);
  for (int f2 : {-2, 2101}) {
    double nprev = 0.0;
    for (double w : {5.0, 20.0, 80.0}) {
      const int n = 4000 / kLundScale;
      double nprim = 0.0;
      int ordered = 0;
      for (int i = 0; i < n; ++i) {
        make_singlet(2, f2, w);
        ASSERT_EQ(luexec(), 0);
        ASSERT_EQ(lujets.k[2][1], 92);
        double sum[4] = {0, 0, 0, 0};
        int chg = 0, bar = 0;
        for (int l = 4; l <= lujets.n; ++l) {
          if (lujets.k[l - 1][0] != 1) continue;
          for (int j = 0; j < 4; ++j) sum[j] += lujets.p[l - 1][j];
          chg += luchge(lujets.k[l - 1][1]);
          bar += lubaryon3(lujets.k[l - 1][1]);
        }
        ASSERT_NEAR(sum[0], 0.0, 1e-9);
        ASSERT_NEAR(sum[2], 0.0, 1e-9);
        ASSERT_NEAR(sum[3], w, 1e-9 * w);
        ASSERT_EQ(chg, luchge(2) + luchge(f2));
        ASSERT_EQ(bar, lubaryon3(2) + lubaryon3(f2));
        const int first = lujets.k[2][3], last = lujets.k[2][4];
        nprim += last - first + 1;
        ordered += lujets.p[first - 1][2] > lujets.p[last - 1][2];
      }
      nprim /= n;
      EXPECT_GT(double(ordered) / n, 0.95) << "first hadron along end 1";
      EXPECT_GT(nprim, nprev + 1.0);
      nprev = nprim;
    }
  }
}

// Mean of -ln(1-z) under z^-c (1-z)^a exp(-b/z) (midpoint rule after
// z = t^2 (3 - 2t), which smooths both ends).
double mean_log_remainder(double a, double c, double b) {
  const int n = 2000;
  double s0 = 0.0, s1 = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = (i + 0.5) / n, z = t * t * (3.0 - 2.0 * t);
    const double f = std::pow(z, -c) * std::pow(1.0 - z, a) * std::exp(-b / z) * t * (1.0 - t);
    s0 += f;
    s1 += f * -std::log1p(-z);
  }
  return s1 / s0;
}

// Rapidity plateau of a long u-ubar string: each break keeps the fraction
// 1 - z of the light-cone momentum on its side, so the number of primary
// hadrons grows by 1/<-ln(1-z)> per unit ln W^2, the mean taken over the
// hadrons made (mesons a = 0.3, c = 1; baryons half at a quark end, a =
// 0.8, c = 1.5, half at a diquark end, a = 0.3, c = 0.5; b m_T^2 with each
// hadron's own m_T).  A fault in the light-cone bookkeeping of the breaks
// or in the stopping moves the slope.
TEST(LundStrings, RapidityPlateau) {
  rluxgo(3, 22, 0, 0);
  luframe_identity();
  ludat3_defaults();
  for (int kc = 1; kc <= kLuParticles; ++kc) ludat3.mdcy[kc - 1][0] = 0;
  const int n = 40000 / kLundScale;
  const double ws[2] = {20.0, 80.0};
  // Central hadrons of the longer string counted in bins of b m_T^2.
  constexpr int kNb = 1000;
  constexpr double kDb = 0.005;
  std::vector<double> nmeson(kNb, 0.0), nbaryon(kNb, 0.0);
  double mean[2], var[2], ncentral = 0.0;
  for (int iw = 0; iw < 2; ++iw) {
    double s = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i) {
      make_singlet(2, -2, ws[iw]);
      ASSERT_EQ(luexec(), 0);
      const int first = lujets.k[2][3], last = lujets.k[2][4];
      s += last - first + 1;
      s2 += double(last - first + 1) * (last - first + 1);
      if (iw == 0) continue;
      for (int l = first; l <= last; ++l) {
        const double* p = lujets.p[l - 1];
        if (std::fabs(0.5 * std::log((p[3] + p[2]) / (p[3] - p[2]))) > 1.5) continue;
        const double bmt2 = 0.58 * (p[4] * p[4] + p[0] * p[0] + p[1] * p[1]);
        const int ib = std::min(kNb - 1, static_cast<int>(bmt2 / kDb));
        (std::abs(lujets.k[l - 1][1]) > 1000 ? nbaryon : nmeson)[ib] += 1.0;
        ncentral += 1.0;
      }
    }
    mean[iw] = s / n;
    var[iw] = s2 / n - mean[iw] * mean[iw];
  }
  double sumlog = 0.0;
  for (int ib = 0; ib < kNb; ++ib) {
    const double b = (ib + 0.5) * kDb;
    if (nmeson[ib] > 0) sumlog += nmeson[ib] * mean_log_remainder(0.3, 1.0, b);
    if (nbaryon[ib] > 0)
      sumlog +=
          nbaryon[ib] * 0.5 * (mean_log_remainder(0.8, 1.5, b) + mean_log_remainder(0.3, 0.5, b));
  }
  const double slope = (mean[1] - mean[0]) / std::log(16.0);
  const double err = std::sqrt((var[0] + var[1]) / n) / std::log(16.0);
  const double expect = ncentral / sumlog;
  std::printf("slope %.4f +- %.4f, density %.4f, expected %.4f\n", slope, err, ncentral / n / 3.0,
              expect);
  EXPECT_NEAR(slope, expect, 4.0 * err + 0.01 * expect);
  // The same density of primary hadrons per unit rapidity at the centre.
  EXPECT_NEAR(ncentral / n / 3.0, expect, 0.04 * expect);
}

// Channel frequencies of decays against the branching ratios (chi^2).
TEST(LundDecays, ChannelFrequencies) {
  rluxgo(3, 19, 0, 0);
  luframe_identity();
  ludat3_defaults();
  for (int kf : {113, 323, 333, 331, 2214, 3224, 3122, 3222, 3312, 3334, 411, 421, -411}) {
    const int kc = lucomp(kf);
    const int first = ludat3.mdcy[kc - 1][1], nch = ludat3.mdcy[kc - 1][2];
    std::map<std::vector<int>, int> index;
    std::vector<double> expect(nch, 0.0);
    double tot = 0.0;
    for (int c = 0; c < nch; ++c) tot += lu_channels[first + c].br;
    for (int c = 0; c < nch; ++c) {
      const LuChannel& ch = lu_channels[first + c];
      std::vector<int> key(ch.kfdp, ch.kfdp + ch.np);
      if (kf < 0) {
        for (int& k : key)
          if (lucomp(-k)) k = -k;
      }
      std::sort(key.begin(), key.end());
      const int at = index.count(key) ? index[key] : (index[key] = c);
      expect[at] += ch.br / tot;
    }
    const int n = 40000 / kLundScale;
    std::vector<double> obs(nch, 0.0);
    const double m = ulmass(kf);
    for (int i = 0; i < n; ++i) {
      lujets.n = 0;
      lu_append(1, kf, 0, {0, 0, 0, m}, m);
      ASSERT_EQ(ludecy(1), 0);
      std::vector<int> key;
      for (int l = 2; l <= lujets.n; ++l) key.push_back(lujets.k[l - 1][1]);
      std::vector<int> k2 = key;
      for (int& k : k2)
        if (lucomp(-k)) k = -k;
      std::sort(key.begin(), key.end());
      std::sort(k2.begin(), k2.end());
      // A self-conjugate parent may conjugate its products.
      auto it = index.find(key);
      if (it == index.end()) it = index.find(k2);
      ASSERT_NE(it, index.end()) << kf;
      obs[it->second] += 1;
    }
    double chi2 = 0.0, eacc = 0.0, oacc = 0.0;
    int ndf = -1;
    for (int c = 0; c < nch; ++c) {
      eacc += expect[c] * n;
      oacc += obs[c];
      if (eacc < 10) continue;
      chi2 += (oacc - eacc) * (oacc - eacc) / eacc;
      ++ndf;
      eacc = oacc = 0;
    }
    if (ndf > 0) {
      EXPECT_LT(chi2, ndf + 5 * std::sqrt(2.0 * ndf)) << kf << " chi2 " << chi2;
    }
  }
}

// Partonic and generic charm decays keep four-momentum and charge.
TEST(LundDecays, PartonicCharmDecays) {
  rluxgo(3, 20, 0, 0);
  luframe_identity();
  ludat3_defaults();
  for (int kf : {431, 4122, 4232, 4132, 4332, -431, -4122}) {
    const double m = ulmass(kf);
    for (int i = 0; i < 2000 / kLundScale; ++i) {
      lujets.n = 0;
      lu_append(1, kf, 0, {0.5, 0, 1.0, std::sqrt(1.25 + m * m)}, m);
      ASSERT_EQ(luexec(), 0) << kf;
      double sum[4] = {0, 0, 0, 0};
      int chg = 0, bar = 0;
      for (int l = 2; l <= lujets.n; ++l) {
        if (lujets.k[l - 1][0] != 1) continue;
        for (int j = 0; j < 4; ++j) sum[j] += lujets.p[l - 1][j];
        chg += luchge(lujets.k[l - 1][1]);
        bar += lubaryon3(lujets.k[l - 1][1]);
        ASSERT_FALSE(lu_isparton(lujets.k[l - 1][1]));
      }
      ASSERT_NEAR(sum[3], std::sqrt(1.25 + m * m), 1e-9);
      ASSERT_NEAR(sum[0], 0.5, 1e-9);
      ASSERT_EQ(chg, luchge(kf));
      ASSERT_EQ(bar, lubaryon3(kf));
    }
  }
}

// Matrix elements: omega -> 3 pi Dalitz density, K* alignment in D -> K* pi,
// isotropy otherwise, V-A electron spectrum of tau decay.
TEST(LundDecays, MatrixElements) {
  rluxgo(3, 21, 0, 0);
  luframe_identity();
  ludat3_defaults();
  // omega -> pi+ pi- pi0 weighted by |p+ x p-|^2: mean pi0 energy from a
  // direct integration over the Dalitz plot (flat in E+, E-).
  {
    const double m = 0.782, mc = 0.1396, m0 = 0.135;
    double s0 = 0, s1 = 0;
    const int ng = 600;
    for (int i = 0; i < ng; ++i)
      for (int j = 0; j < ng; ++j) {
        const double e1 = mc + (m - mc) * (i + 0.5) / ng, e2 = mc + (m - mc) * (j + 0.5) / ng;
        const double e3 = m - e1 - e2;
        if (e3 < m0) continue;
        const double p1 = e1 * e1 - mc * mc, p2 = e2 * e2 - mc * mc, p3 = e3 * e3 - m0 * m0;
        const double d = 0.5 * (p3 - p1 - p2);
        const double w = p1 * p2 - d * d;
        if (w <= 0) continue;
        s0 += w;
        s1 += w * e3;
      }
    double se = 0;
    int n3 = 0;
    for (int i = 0; i < 40000 / kLundScale; ++i) {
      lujets.n = 0;
      lu_append(1, 223, 0, {0, 0, 0, m}, m);
      ASSERT_EQ(ludecy(1), 0);
      if (lujets.n != 4 || lujets.k[1][1] * lujets.k[2][1] != -211 * 211) continue;
      se += lujets.p[3][3];
      ++n3;
    }
    EXPECT_NEAR(se / n3, s1 / s0, 0.0015);
  }
  // D+ -> K*0-bar pi+: <cos^2> = 3/5 of the K* decay relative to the pion.
  {
    double c2 = 0, c2iso = 0;
    int nal = 0, niso = 0;
    const double md = ulmass(411);
    for (int i = 0; i < 200000 / kLundScale && nal < 8000 / kLundScale; ++i) {
      lujets.n = 0;
      lu_append(1, 411, 0, {0, 0, 0, md}, md);
      ASSERT_EQ(ludecy(1), 0);
      if (lujets.n != 3) continue;
      const int ik = lujets.k[1][1] == -313 ? 2 : (lujets.k[2][1] == -313 ? 3 : 0);
      if (ik == 0) continue;
      const int ip = 5 - ik;
      if (lujets.k[ip - 1][1] != 211) continue;
      ASSERT_EQ(ludecy(ik), 0);
      const LuV4 pk = lu_p4(ik);
      const double mk = lujets.p[ik - 1][4];
      const LuV4 a = lu_boost_to_rest(lu_p4(lujets.n), pk, mk);
      const LuV4 b = lu_boost_to_rest(lu_p4(ip), pk, mk);
      const double c =
          (a.x * b.x + a.y * b.y + a.z * b.z) /
          std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
      c2 += c * c;
      ++nal;
    }
    for (int i = 0; i < 8000 / kLundScale; ++i) {
      lujets.n = 0;
      lu_append(1, 313, 0, {0, 0, 0, 0.8961}, 0.8961);
      ASSERT_EQ(ludecy(1), 0);
      const double* p = lujets.p[1];
      c2iso += p[2] * p[2] / (p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      ++niso;
    }
    ASSERT_GT(nal, 500 / kLundScale);
    EXPECT_NEAR(c2 / nal, 0.6, 4 * std::sqrt(0.07 / nal));
    EXPECT_NEAR(c2iso / niso, 1.0 / 3.0, 4 * std::sqrt(0.09 / niso));
  }
  // tau -> nu_e-bar e- nu_tau (V-A): <E_e> = 0.35 m_tau.
  {
    double se = 0;
    int ne = 0;
    const double mt = 1.777;
    for (int i = 0; i < 100000 / kLundScale; ++i) {
      lujets.n = 0;
      lu_append(1, 15, 0, {0, 0, 0, mt}, mt);
      ASSERT_EQ(ludecy(1), 0);
      if (lujets.n != 4 || lujets.k[2][1] != 11) continue;
      se += lujets.p[2][3];
      ++ne;
    }
    EXPECT_NEAR(se / ne / mt, 0.35, 4 * 0.1 / std::sqrt(ne) + 1e-3);
  }
}

} // namespace
