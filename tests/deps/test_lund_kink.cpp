// Strings with gluon kinks in the Lund layer: conservation laws, the
// straight-string limit of a collinear gluon, and the string effect of a
// q g qbar event (hadrons follow the string regions q-g and g-qbar).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "deps/cern/ranlux.h"
#include "deps/lund/lufrag.h"
#include "deps/lund/luvec.h"
#include "tests/support/lund_setup.h"

namespace {

struct Parton {
  int kf;
  double e, th, ph; // energy (GeV), polar angle and azimuth (rad)
};

// Puts the partons, in colour order, as one string into lujets (massless
// except for their table masses).
void make_string(const Parton* q, int n) {
  lujets.n = 0;
  for (int i = 0; i < n; ++i) {
    const double m = q[i].kf == 21 ? 0.0 : ulmass(q[i].kf);
    const double p = std::sqrt(q[i].e * q[i].e - m * m);
    const LuV4 v = {p * std::sin(q[i].th) * std::cos(q[i].ph),
                    p * std::sin(q[i].th) * std::sin(q[i].ph), p * std::cos(q[i].th), q[i].e};
    lu_append(i + 1 < n ? 2 : 1, q[i].kf, 0, v, m);
  }
}

// Primary hadrons only: every decay off.
void primary_only() {
  lurandom(&rlu);
  luframe_identity();
  ludat3_defaults();
  for (int kc = 1; kc <= kLuParticles; ++kc) ludat3.mdcy[kc - 1][0] = 0;
}

// Charge, baryon number and four-momentum of the stable entries against
// the partons of lines 1..NP.
std::string conserved(int np) {
  double in[4] = {0, 0, 0, 0}, out[4] = {0, 0, 0, 0};
  int qin = 0, bin = 0, qout = 0, bout = 0;
  for (int l = 1; l <= lujets.n; ++l) {
    const int kf = lujets.k[l - 1][1];
    if (l <= np) {
      for (int j = 0; j < 4; ++j) in[j] += lujets.p[l - 1][j];
      if (kf != 21) qin += luchge(kf), bin += lubaryon3(kf);
      if (lujets.k[l - 1][0] != (l < np ? 12 : 11)) return "parton status";
      continue;
    }
    if (lujets.k[l - 1][0] != 1) continue;
    for (int j = 0; j < 4; ++j) out[j] += lujets.p[l - 1][j];
    qout += luchge(kf), bout += lubaryon3(kf);
    const double* p = lujets.p[l - 1];
    const double m2 = p[3] * p[3] - p[0] * p[0] - p[1] * p[1] - p[2] * p[2];
    if (std::fabs(m2 - p[4] * p[4]) > 1e-8 * (1.0 + p[3] * p[3])) return "mass shell";
    if (!(p[3] > 0.0)) return "negative energy";
  }
  for (int j = 0; j < 4; ++j)
    if (std::fabs(in[j] - out[j]) > 1e-9 * in[3]) return "four-momentum";
  if (qin != qout) return "charge";
  if (bin != bout) return "baryon number";
  return "";
}

// Random strings with up to six gluons between quark and antiquark (or
// diquark) ends conserve everything, and give the string line the total
// momentum.
TEST(LundKink, ConservationWithGluons) {
  rluxgo(3, 31, 0, 0);
  primary_only();
  const int ends[3][2] = {{2, -2}, {1, 2101}, {4, -3}};
  const int n = 6000 / kLundScale;
  int nhad = 0, nstr = 0, nfail = 0;
  for (int i = 0; i < n; ++i) {
    Parton q[8];
    const int ng = i % 7;
    const int* e = ends[i % 3];
    q[0] = {e[0], 2.0 + 20.0 * rlu(0), std::acos(2.0 * rlu(0) - 1.0), 6.2832 * rlu(0)};
    for (int k = 1; k <= ng; ++k)
      q[k] = {21, 1.5 + 15.0 * rlu(0), std::acos(2.0 * rlu(0) - 1.0), 6.2832 * rlu(0)};
    q[ng + 1] = {e[1], 2.0 + 20.0 * rlu(0), std::acos(2.0 * rlu(0) - 1.0), 6.2832 * rlu(0)};
    make_string(q, ng + 2);
    if (luexec() != 0) {
      ++nfail;
      continue;
    }
    ASSERT_EQ(conserved(ng + 2), "") << i;
    const int istr = ng + 3;
    if (lujets.k[istr - 1][1] == 91) continue; // collapsed into one or two hadrons
    ASSERT_EQ(lujets.k[istr - 1][1], 92);
    for (int j = 0; j < 4; ++j)
      ASSERT_NEAR(
          lujets.p[istr - 1][j],
          [&] {
            double s = 0;
            for (int l = 1; l <= ng + 2; ++l) s += lujets.p[l - 1][j];
            return s;
          }(),
          1e-9 * lujets.p[istr - 1][3]);
    ++nstr;
    nhad += lujets.n - istr;
  }
  std::printf("strings %d, failed %d, hadrons per string %.2f\n", nstr, nfail, double(nhad) / nstr);
  EXPECT_LT(nfail, n / 200);
  EXPECT_GT(nstr, n * 9 / 10);
}

// Primary hadrons of N strings made by MAKE: mean number and rapidity
// histogram along z (bins of width 0.5 over |y| < 5).
struct Spectrum {
  double mean = 0.0, var = 0.0, hist[20] = {};
};

template <class F>
Spectrum spectrum(F make, int n) {
  Spectrum sp;
  double s = 0.0, s2 = 0.0;
  for (int i = 0; i < n; ++i) {
    const int np = make();
    EXPECT_EQ(luexec(), 0);
    int nh = 0;
    for (int l = np + 2; l <= lujets.n; ++l) {
      if (lujets.k[l - 1][0] != 1) continue;
      ++nh;
      const double* p = lujets.p[l - 1];
      const double y = 0.5 * std::log((p[3] + p[2]) / (p[3] - p[2]));
      const int b = static_cast<int>(std::floor((y + 5.0) / 0.5));
      if (b >= 0 && b < 20) sp.hist[b] += 1.0;
    }
    s += nh;
    s2 += double(nh) * nh;
  }
  sp.mean = s / n;
  sp.var = s2 / n - sp.mean * sp.mean;
  return sp;
}

// A gluon almost collinear with the quark (and one of small energy) leaves
// the straight u-ubar string of the same total momentum: the same
// multiplicity and rapidity distribution of primary hadrons (to a few per
// cent per bin: the two sides of a kinked string share the gluon's vectors
// in another order than the ends of a straight one).  A gluon at a large
// angle gives clearly more hadrons, which the test must see too.
TEST(LundKink, CollinearGluonGivesTheStraightString) {
  rluxgo(3, 32, 0, 0);
  primary_only();
  const int n = 12000; // the same under the sanitizers: the bins need the statistics
  const Parton ends[2] = {{2, 20.0, 0.0, 0.0}, {-2, 30.0, M_PI, 0.0}};
  auto kinked = [&](double e, double th) {
    return [=]() {
      const Parton q[3] = {ends[0], {21, e, th, 0.7}, ends[1]};
      make_string(q, 3);
      return 3;
    };
  };
  // Straight string: the quark takes the gluon's momentum.
  auto straight = [&](double e, double th) {
    return [=]() {
      const Parton q[3] = {ends[0], {21, e, th, 0.7}, ends[1]};
      make_string(q, 3);
      for (int j = 0; j < 4; ++j) lujets.p[0][j] += lujets.p[1][j];
      const double* p = lujets.p[0];
      lujets.p[0][4] = std::sqrt(p[3] * p[3] - p[0] * p[0] - p[1] * p[1] - p[2] * p[2]);
      for (int j = 0; j < 5; ++j) lujets.p[1][j] = lujets.p[2][j];
      lujets.k[1][1] = -2;
      lujets.k[1][0] = 1;
      lujets.n = 2;
      return 2;
    };
  };
  struct Case {
    double e, th;
    bool same;
  } cases[] = {{10.0, 0.02, true}, {0.3, 0.5, true}, {10.0, 1.2, false}};
  for (const Case& c : cases) {
    const Spectrum k = spectrum(kinked(c.e, c.th), n);
    const Spectrum r = spectrum(straight(c.e, c.th), n);
    const double err = std::sqrt((k.var + r.var) / n);
    // Largest relative difference of the well-filled rapidity bins.
    double dmax = 0.0;
    for (int b = 0; b < 20; ++b)
      if (r.hist[b] > 2000.0) dmax = std::max(dmax, std::fabs(k.hist[b] / r.hist[b] - 1.0));
    std::printf("gluon %.1f GeV at %.2f rad: <n> kinked %.3f straight %.3f +- %.3f, "
                "largest rapidity-bin difference %.3f\n",
                c.e, c.th, k.mean, r.mean, err, dmax);
    if (c.same) {
      EXPECT_NEAR(k.mean, r.mean, 4.0 * err + 0.01 * r.mean) << c.e << " " << c.th;
      EXPECT_LT(dmax, 0.10) << c.e << " " << c.th;
    } else {
      EXPECT_GT(k.mean, 1.2 * r.mean) << c.e << " " << c.th;
      EXPECT_GT(dmax, 0.5) << c.e << " " << c.th;
    }
  }
}

// The string effect: in a symmetric q g qbar event (three 10 GeV partons at
// 120 degrees in a plane) the string runs q-g-qbar, so the sector between
// q and qbar, which no string crosses, holds far fewer hadrons than the
// sectors q-g and g-qbar (JADE, Phys. Lett. B101 (1981) 129; the string
// model gives a depletion by a factor of about 2-3 of the q-qbar sector).
TEST(LundKink, StringEffectInQuarkGluonAntiquark) {
  rluxgo(3, 33, 0, 0);
  primary_only();
  const int n = 10000 / kLundScale;
  double sector[3] = {0, 0, 0}; // central 60 degrees of q-g, g-qbar, qbar-q
  const double deg = M_PI / 180.0;
  for (int i = 0; i < n; ++i) {
    const Parton q[3] = {{2, 10.0, M_PI / 2, 0.0},
                         {21, 10.0, M_PI / 2, 120.0 * deg},
                         {-2, 10.0, M_PI / 2, 240.0 * deg}};
    make_string(q, 3);
    ASSERT_EQ(luexec(), 0);
    for (int l = 5; l <= lujets.n; ++l) {
      if (lujets.k[l - 1][0] != 1) continue;
      double phi = std::atan2(lujets.p[l - 1][1], lujets.p[l - 1][0]) / deg;
      if (phi < 0.0) phi += 360.0;
      for (int k = 0; k < 3; ++k)
        if (std::fabs(phi - (60.0 + 120.0 * k)) < 30.0) sector[k] += 1.0;
    }
  }
  std::printf("hadrons per event in q-g %.3f, g-qbar %.3f, qbar-q %.3f\n", sector[0] / n,
              sector[1] / n, sector[2] / n);
  // q-g and g-qbar alike by symmetry; q-qbar depleted.
  EXPECT_NEAR(sector[0] / sector[1], 1.0, 4.0 * std::sqrt(1.0 / sector[0] + 1.0 / sector[1]));
  EXPECT_LT(sector[2] / sector[0], 0.5);
  EXPECT_GT(sector[2], 0.0);
}

// Deep-inelastic events at 150 GeV: gluons of the showers stay in the
// record as fragmented partons of their string (status 12, the string line
// after them carrying the string's total momentum and pointing to its
// first parton); every event conserves four-momentum, charge and baryon
// number.
TEST(LundKink, GluonsOfDeepInelasticEvents) {
  rluxgo(3, 34, 0, 0);
  lund_driver_settings(12, 1);
  ASSERT_TRUE(lund_init_at_rest(14, 2212, 150.0));
  const int n = 4000 / kLundScale;
  int nkink = 0;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    double sum[4] = {0, 0, 0, 0};
    int chg = 0, bar = 0;
    bool kink = false;
    for (int l = 3; l <= lujets.n; ++l) {
      const int ks = lujets.k[l - 1][0], kf = lujets.k[l - 1][1];
      if (kf == 21 && l > 6) {
        ASSERT_EQ(ks, 12) << i;
        kink = true;
      }
      if (kf == 92) {
        // Partons of the string: from its mother line up to the string line.
        const int first = lujets.k[l - 1][2];
        double ps[4] = {0, 0, 0, 0};
        int last = first;
        while (lujets.k[last - 1][0] == 12) ++last;
        ASSERT_EQ(lujets.k[last - 1][0], 11) << i;
        for (int q = first; q <= last; ++q) {
          ASSERT_EQ(lujets.k[q - 1][3], l) << i;
          for (int j = 0; j < 4; ++j) ps[j] += lujets.p[q - 1][j];
        }
        for (int j = 0; j < 4; ++j)
          ASSERT_NEAR(ps[j], lujets.p[l - 1][j], 1e-9 * lujets.p[l - 1][3]) << i;
      }
      if (ks != 1) continue;
      for (int j = 0; j < 4; ++j) sum[j] += lujets.p[l - 1][j];
      chg += luchge(kf);
      bar += lubaryon3(kf);
    }
    for (int j = 0; j < 4; ++j)
      ASSERT_NEAR(sum[j], lujets.p[0][j] + lujets.p[1][j], 1e-9 * 150.0) << i;
    ASSERT_EQ(chg, 3) << i;
    ASSERT_EQ(bar, 3) << i;
    nkink += kink;
  }
  std::printf("events with gluon kinks %d of %d\n", nkink, n);
  EXPECT_GT(nkink, n / 10);
}

} // namespace
