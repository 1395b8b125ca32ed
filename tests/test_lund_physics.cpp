// Hadron production of the Lund layer against bubble-chamber systematics:
// mean charged multiplicity against W^2 (the fits to the FNAL 15-ft and
// BEBC data for nu p, nu n, nubar p, nubar n), its dispersion, strangeness,
// neutral pions and the charge flow into the current and target
// hemispheres.  The layer has no parton showers and JETSET's default tune
// was made with showers, so its multiplicity sits below the data fits; the
// band below records that offset (the first validated version gave 0.67 to
// 0.80 of the fits) and guards it against changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "deps/cern/ranlux.h"
#include "deps/lund/lufrag.h"
#include "deps/lund/luvec.h"
#include "tests/support/lund_setup.h"

namespace {

// Particles that a bubble chamber sees at the primary vertex count as
// themselves, their decay products not.
bool weak(int kf) {
  switch (std::abs(kf)) {
  case 310:
  case 3122:
  case 3222:
  case 3112:
  case 3312:
  case 3322:
  case 3334:
  case 411:
  case 421:
  case 431:
  case 4122:
  case 4232:
  case 4132:
  case 4332:
  case 15:
    return true;
  default:
    return false;
  }
}

bool from_weak(int i) {
  for (int m = lujets.k[i - 1][2]; m > 7; m = lujets.k[m - 1][2])
    if (lujets.k[m - 1][0] == 11 && weak(lujets.k[m - 1][1])) return true;
  return false;
}

constexpr int kBins = 5;
const double kWEdge[kBins + 1] = {3, 4, 5, 7, 10, 15};

struct Stats {
  double n[kBins] = {}, s[kBins] = {}, s2[kBins] = {}, lw[kBins] = {};
  double qf[kBins] = {}, qb[kBins] = {};
  double k0 = 0, pim = 0, pi0 = 0, pic = 0; // 4 < W < 10
};

// Charged charged-current multiplicities of BEAM on TARGET at E (GeV).
Stats run(int beam, int target, double e, int nev) {
  Stats st;
  if (!lund_init_at_rest(beam, target, e)) return st;
  for (int i = 0; i < nev; ++i) {
    if (pyevnt() != 0 || !pyhard.icc) continue;
    const double w = pyhard.w;
    int b = -1;
    for (int k = 0; k < kBins; ++k)
      if (w >= kWEdge[k] && w < kWEdge[k + 1]) b = k;
    // Hadronic rest frame, +z along the current.
    LuV4 ph = {0, 0, 0, 0};
    for (int l = 8; l <= lujets.n; ++l)
      if (lujets.k[l - 1][0] == 1) ph = ph + lu_p4(l);
    const LuV4 q = lu_boost_to_rest(lu_p4(1) - lu_p4(7), ph, w);
    int nch = 0;
    double qf = 0, qb = 0;
    for (int l = 8; l <= lujets.n; ++l) {
      const int ks = lujets.k[l - 1][0], kf = lujets.k[l - 1][1];
      if (lu_isparton(kf) || kf == 91 || kf == 92) continue;
      if (ks == 1 && b >= 1 && b <= 3 && !from_weak(l)) {
        if (std::abs(kf) == 311 || kf == 130 || kf == 310) st.k0 += 1;
        if (kf == -211) st.pim += 1;
        if (kf == 111) st.pi0 += 1;
        if (std::abs(kf) == 211) st.pic += 1;
      }
      if (!(ks == 1 || (ks == 11 && weak(kf))) || from_weak(l)) continue;
      const int c = luchge(kf);
      if (c == 0) continue;
      ++nch;
      const LuV4 p = lu_boost_to_rest(lu_p4(l), ph, w);
      (p.x * q.x + p.y * q.y + p.z * q.z > 0 ? qf : qb) += c / 3.0;
    }
    if (b < 0) continue;
    st.n[b] += 1;
    st.s[b] += nch;
    st.s2[b] += nch * nch;
    st.lw[b] += std::log(w * w);
    st.qf[b] += qf;
    st.qb[b] += qb;
  }
  return st;
}

// Least-squares slope of Y against X over the bins.
double slope(const double* x, const double* y) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int k = 0; k < kBins; ++k) {
    sx += x[k];
    sy += y[k];
    sxx += x[k] * x[k];
    sxy += x[k] * y[k];
  }
  return (kBins * sxy - sx * sy) / (kBins * sxx - sx * sx);
}

struct Fit {
  int beam, target;
  double a, b; // <n_ch> = a + b ln W^2
};

TEST(LundPhysics, ChargedMultiplicityAgainstW2) {
  rluxgo(3, 2024, 0, 0);
  lund_driver_settings(12, 1);
  const Fit fits[4] = {{14, 2212, 0.40, 1.42},
                       {14, 2112, -0.20, 1.42},
                       {-14, 2212, 0.02, 1.28},
                       {-14, 2112, 0.80, 0.95}};
  const int nev = 100000 / kLundScale;
  double mean[4][kBins], lnw[4][kBins];
  for (int f = 0; f < 4; ++f) {
    const Stats st = run(fits[f].beam, fits[f].target, 150.0, nev);
    double dn[kBins], dd[kBins];
    for (int k = 0; k < kBins; ++k) {
      ASSERT_GT(st.n[k], 200 / kLundScale);
      const double m = st.s[k] / st.n[k];
      const double lw = st.lw[k] / st.n[k];
      const double fit = fits[f].a + fits[f].b * lw;
      mean[f][k] = m;
      lnw[f][k] = lw;
      dn[k] = m;
      dd[k] = std::sqrt(st.s2[k] / st.n[k] - m * m);
      std::printf("beam %d target %d <lnW2> %.2f <nch> %.2f fit %.2f ratio %.3f D %.2f\n",
                  fits[f].beam, fits[f].target, lw, m, fit, m / fit, dd[k]);
      EXPECT_GT(m / fit, 0.65) << f << " " << k;
      EXPECT_LT(m / fit, 0.88) << f << " " << k;
    }
    // Dispersion rises linearly with the mean, slope about 0.35 in the
    // neutrino data; the antineutrino samples rise too.
    std::printf("dispersion slope %.3f\n", slope(dn, dd));
    if (fits[f].beam > 0) {
      EXPECT_NEAR(slope(dn, dd), 0.35, 0.08) << f;
    } else {
      EXPECT_GT(slope(dn, dd), 0.2) << f;
      EXPECT_LT(slope(dn, dd), 0.55) << f;
    }
    // The mean rises linearly in ln W^2.
    EXPECT_GT(slope(lnw[f], dn), 0.6 * fits[f].b) << f;
  }
  // Orderings of the data: nu p above nu n (same slope, other intercept)
  // and above nubar p.
  for (int k = 0; k < kBins; ++k) {
    EXPECT_GT(mean[0][k], mean[1][k] + 0.3) << k;
    EXPECT_GT(mean[0][k], mean[2][k] + 0.3) << k;
  }
  EXPECT_NEAR(slope(lnw[0], mean[0]) / slope(lnw[1], mean[1]), 1.0, 0.12);
}

// Charge flow: the current hemisphere carries the struck quark's charge
// (+2/3 for nu, where a u is made; -1/3 for nubar, a d), the target
// hemisphere the remnant's ((uu) +4/3 in nu p; (ud) +1/3 in nubar p), more
// closely as W rises.  Strangeness, neutral pions.
TEST(LundPhysics, ChargeFlowStrangenessAndNeutralPions) {
  rluxgo(3, 2025, 0, 0);
  lund_driver_settings(12, 1);
  const int nev = 60000 / kLundScale;
  const Stats nup = run(14, 2212, 150.0, nev);
  const Stats nbp = run(-14, 2212, 150.0, nev);
  const int hi = kBins - 1;
  const double fnu = nup.qf[hi] / nup.n[hi], bnu = nup.qb[hi] / nup.n[hi];
  const double fnb = nbp.qf[hi] / nbp.n[hi], bnb = nbp.qb[hi] / nbp.n[hi];
  std::printf("charge flow W 10-15: nu p F %.3f B %.3f; nubar p F %.3f B %.3f\n", fnu, bnu, fnb,
              bnb);
  EXPECT_NEAR(fnu + bnu, 2.0, 1e-9);
  EXPECT_NEAR(fnb + bnb, 0.0, 1e-9);
  EXPECT_NEAR(fnu, 2.0 / 3.0, 0.2);
  EXPECT_NEAR(fnb, -1.0 / 3.0, 0.2);
  // Closer at high W than at low W.
  EXPECT_LT(std::fabs(fnu - 2.0 / 3.0), std::fabs(nup.qf[0] / nup.n[0] - 2.0 / 3.0) + 0.02);
  // Neutral kaons per negative pion (4 < W < 10): the default strangeness
  // suppression 0.30 gives more than the data-preferred 0.20.
  const double rnu = nup.k0 / nup.pim, rnb = nbp.k0 / nbp.pim;
  std::printf("K0/pi-: nu p %.3f nubar p %.3f\n", rnu, rnb);
  EXPECT_GT(rnu, 0.12);
  EXPECT_LT(rnu, 0.40);
  EXPECT_GT(rnb, 0.08);
  EXPECT_LT(rnb, 0.40);
  // pi0 about half the charged pions.
  EXPECT_NEAR(nup.pi0 / (0.5 * nup.pic), 1.0, 0.15);
  EXPECT_NEAR(nbp.pi0 / (0.5 * nbp.pic), 1.0, 0.15);
}

} // namespace
