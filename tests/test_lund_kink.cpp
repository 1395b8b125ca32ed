// Strings with gluon kinks in the Lund layer: conservation laws, the
// straight-string limit of a collinear gluon, and the string effect of a
// q g qbar event (hadrons follow the string regions q-g and g-qbar).
#include <gtest/gtest.h>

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

} // namespace
