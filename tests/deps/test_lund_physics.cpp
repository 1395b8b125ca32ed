// Hadron production of the Lund layer against bubble-chamber systematics:
// mean charged multiplicity against W^2 (the fits to the FNAL 15-ft and
// BEBC data for nu p, nu n, nubar p, nubar n), its dispersion, strangeness,
// neutral pions and the charge flow into the current and target
// hemispheres.
//
// Charged tracks are counted as a bubble chamber counts them at the
// primary vertex: strong and electromagnetic decays (eta, eta', omega,
// rho, K*, Delta, Sigma*, ...) happen and their charged products count;
// weakly decaying particles (K_S, Lambda, Sigma, Xi, Omega, charm) count
// as themselves.  The driver keeps eta and omega undecayed for the nuclear
// transport, which would miss about 1.8 tracks per omega.
//
// With both showers on and gluons fragmented as kinks of the string, over
// 3 < W < 15 GeV (nu at 150 GeV) the layer gives 0.85-0.88 of the nu p fit,
// 0.83-0.88 of nu n, 0.85-0.88 of nubar p and 0.89-1.00 of nubar n: the
// mean rises by 1.30 per unit ln W^2 for nu (1.42 in the fits), 1.12 for
// nubar p (1.28) and 1.07 for nubar n (0.95).  (With each gluon split into
// two string pieces instead of a kink the nu slope was 1.13.)  The offset
// is already there at W = 3-5 GeV and with the showers off, where the
// kinks do not matter: part of it is the counting (K_S and Lambda decay
// products, which a chamber sees as tracks unless the V0 is identified,
// add 0.15-0.45 tracks from W = 3 to 15 GeV), the rest the bare string at
// JETSET's default constants: a u-(uu) string of W = 3.5 GeV gives 3.1
// primary hadrons, since the stopping mass of 2.4-2.8 GeV leaves room for
// one break before the final two hadrons.  The stopping constants matter
// little (0.3 instead of 0.8 GeV adds 1-5 %).  The shortfall is kept as a
// band, our own first values with kinked strings as the regression
// baseline.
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

constexpr int kBins = 5;
const double kWEdge[kBins + 1] = {3, 4, 5, 7, 10, 15};

struct Stats {
  double n[kBins] = {}, s[kBins] = {}, s2[kBins] = {}, lw[kBins] = {};
  double qf[kBins] = {}, qb[kBins] = {};
  double k0 = 0, pim = 0, pi0 = 0, pic = 0; // 4 < W < 10
  int weak_decayed = 0;                     // weakly decaying particles that decayed
};

bool hadron(int kf) { return std::abs(kf) > 100 && kf != 91 && kf != 92 && !lu_isparton(kf); }

// Charged-current multiplicities of BEAM on TARGET at E (GeV), counted at
// the primary vertex (lund_vertex_settings).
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
      if (!hadron(kf)) continue;
      if (ks == 11 && lund_weak(kf)) ++st.weak_decayed;
      if (ks != 1) continue;
      if (b >= 1 && b <= 3) {
        if (kf == 130 || kf == 310) st.k0 += 1;
        if (kf == -211) st.pim += 1;
        if (kf == 111) st.pi0 += 1;
        if (std::abs(kf) == 211) st.pic += 1;
      }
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

// <n_ch> in the W bins of our first version with kinked strings and the
// showers (nu at 150 GeV, seed 2024, 100000 events per beam and target):
// our own regression values, not data.
const double kBaseline[4][kBins] = {{3.363, 3.976, 4.706, 5.624, 6.612},
                                    {2.801, 3.433, 4.151, 5.091, 6.065},
                                    {2.739, 3.294, 4.023, 4.832, 5.433},
                                    {2.826, 3.387, 4.085, 4.871, 5.414}};

TEST(LundPhysics, ChargedMultiplicityAgainstW2) {
  rluxgo(3, 2024, 0, 0);
  lund_vertex_settings(12, 1);
  const Fit fits[4] = {{14, 2212, 0.40, 1.42},
                       {14, 2112, -0.20, 1.42},
                       {-14, 2212, 0.02, 1.28},
                       {-14, 2112, 0.80, 0.95}};
  const int nev = 100000 / kLundScale;
  double mean[4][kBins], lnw[4][kBins];
  for (int f = 0; f < 4; ++f) {
    const Stats st = run(fits[f].beam, fits[f].target, 150.0, nev);
    EXPECT_EQ(st.weak_decayed, 0) << "weakly decaying particles count as themselves";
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
      const double err = dd[k] / std::sqrt(st.n[k]);
      std::printf("beam %d target %d <lnW2> %.2f <nch> %.3f +- %.3f fit %.2f ratio %.3f D %.2f\n",
                  fits[f].beam, fits[f].target, lw, m, err, fit, m / fit, dd[k]);
      // The shortfall against the data fits, and the baseline.
      EXPECT_GT(m / fit, 0.80) << f << " " << k;
      EXPECT_LT(m / fit, 1.05) << f << " " << k;
      EXPECT_NEAR(m, kBaseline[f][k], 4.0 * err + 0.01 * kBaseline[f][k]) << f << " " << k;
    }
    // Dispersion rises linearly with the mean, slope about 0.35 in the
    // neutrino data; the antineutrino samples rise too.
    std::printf("dispersion slope %.3f, ln W^2 slope %.3f\n", slope(dn, dd), slope(lnw[f], dn));
    if (fits[f].beam > 0) {
      EXPECT_NEAR(slope(dn, dd), 0.35, 0.08) << f;
    } else {
      EXPECT_GT(slope(dn, dd), 0.2) << f;
      EXPECT_LT(slope(dn, dd), 0.55) << f;
    }
    // The mean rises linearly in ln W^2 within 15 % of the data's slope
    // (split gluons gave 0.77-0.80 of it for nu and nubar p).
    EXPECT_GT(slope(lnw[f], dn), 0.85 * fits[f].b) << f;
    EXPECT_LT(slope(lnw[f], dn), 1.15 * fits[f].b) << f;
  }
  // Orderings of the data: nu p above nu n (same slope, other intercept)
  // and above nubar p.
  for (int k = 0; k < kBins; ++k) {
    EXPECT_GT(mean[0][k], mean[1][k] + 0.3) << k;
    EXPECT_GT(mean[0][k], mean[2][k] + 0.3) << k;
  }
  EXPECT_NEAR(slope(lnw[0], mean[0]) / slope(lnw[1], mean[1]), 1.0, 0.1);
}

// Charge flow: the current hemisphere carries the struck quark's charge
// (+2/3 for nu, where a u is made; -1/3 for nubar on valence u, -2/3 on
// the sea antiquarks that dominate at high y), the target hemisphere the
// remnant's ((uu) +4/3 in nu p; (ud) +1/3 in nubar p), more closely as W
// rises.  Neutral kaons per negative pion.  Both at the primary vertex.
TEST(LundPhysics, ChargeFlowAndStrangeness) {
  rluxgo(3, 2025, 0, 0);
  lund_vertex_settings(12, 1);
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
  EXPECT_NEAR(fnu, 2.0 / 3.0, 0.1);
  EXPECT_LT(fnb, -1.0 / 3.0 + 0.05);
  EXPECT_GT(fnb, -2.0 / 3.0);
  // Closer at high W than at low W.
  EXPECT_LT(std::fabs(fnu - 2.0 / 3.0), std::fabs(nup.qf[0] / nup.n[0] - 2.0 / 3.0) - 0.1);
  // Neutral kaons (K_S + K_L) per negative pion, 4 < W < 10: the default
  // strangeness suppression 0.30 (data prefer 0.20) gives 0.20 in nu p and
  // 0.16 in nubar p (first validated version).
  const double rnu = nup.k0 / nup.pim, rnb = nbp.k0 / nbp.pim;
  std::printf("K0/pi-: nu p %.3f nubar p %.3f\n", rnu, rnb);
  EXPECT_NEAR(rnu, 0.204, 0.02);
  EXPECT_NEAR(rnb, 0.162, 0.016);
  EXPECT_GT(rnu, rnb);
}

// Neutral pions as the driver delivers them (eta and omega undecayed):
// about half the charged pions by the u/d symmetry of the string breaks.
TEST(LundPhysics, NeutralPionsOfTheDriver) {
  rluxgo(3, 2026, 0, 0);
  lund_driver_settings(12, 1);
  const int nev = 30000 / kLundScale;
  for (int beam : {14, -14}) {
    const Stats st = run(beam, 2212, 150.0, nev);
    std::printf("beam %d pi0/(pi+-/2) %.3f\n", beam, st.pi0 / (0.5 * st.pic));
    EXPECT_NEAR(st.pi0 / (0.5 * st.pic), 1.0, 0.15) << beam;
  }
}

} // namespace
