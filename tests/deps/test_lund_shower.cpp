// Parton showers of the Lund layer: the final-state Sudakov form factor at
// fixed alpha_s against its integral, the thresholds and energy rise of
// both showers, and the transverse momenta of forward hadrons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "deps/cern/ranlux.h"
#include "deps/lund/lufrag.h"
#include "deps/lund/lushow.h"
#include "deps/lund/luvec.h"
#include "tests/support/lund_setup.h"

namespace {

// No-branching probability of a u quark of energy E between TMAX and T at
// fixed alpha_s: exp(-int dt'/t' alpha_s/2pi int dz C_F (1+z^2)/(1-z)),
// z limited by the kinematics with the daughters at the cut-off masses
// (m_u + Q0/2, Q0/2) and by pT^2 = z(1-z) t' >= Q0^2/4.
double sudakov(double e, double tmax, double t, double as, double q0) {
  const double mu = ulmass(2);
  const double m1 = mu + 0.5 * q0, m2 = 0.5 * q0;
  auto prim = [](double z) { return -2.0 * std::log(1.0 - z) - z - 0.5 * z * z; };
  const int n = 4000;
  const double l0 = std::log(t), l1 = std::log(std::min(tmax, e * e));
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double tt = std::exp(l0 + (i + 0.5) * (l1 - l0) / n);
    if (tt <= (m1 + m2) * (m1 + m2)) continue;
    const double lam =
        std::sqrt((tt - m1 * m1 - m2 * m2) * (tt - m1 * m1 - m2 * m2) - 4 * m1 * m1 * m2 * m2);
    const double beta = std::sqrt(1.0 - tt / (e * e));
    double zlo = 0.5 * (1.0 + (m1 * m1 - m2 * m2) / tt - beta * lam / tt);
    double zhi = 0.5 * (1.0 + (m1 * m1 - m2 * m2) / tt + beta * lam / tt);
    const double d = 1.0 - q0 * q0 / tt;
    if (d <= 0.0) continue;
    zlo = std::max(zlo, 0.5 * (1.0 - std::sqrt(d)));
    zhi = std::min(zhi, 0.5 * (1.0 + std::sqrt(d)));
    if (zhi <= zlo) continue;
    sum += (4.0 / 3.0) * (prim(zhi) - prim(zlo)) * (l1 - l0) / n;
  }
  return std::exp(-as / (2.0 * M_PI) * sum);
}

TEST(LundShower, SudakovAtFixedAlphaS) {
  rluxgo(3, 4242, 0, 0);
  lund_driver_settings(12, 1);
  const LushowRecord keep = lushow;
  lushow.alpsfix = 0.2;
  lushow.mstj41 = 1;
  const double e = 10.0, tmax = 80.0;
  const int n = 40000 / kLundScale;
  const double probes[] = {40.0, 20.0, 10.0, 4.0, 1.5};
  int below[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    double t, z;
    int k1, k2;
    const bool br = lushow_evolve(2, e, tmax, M_PI, t, z, k1, k2);
    for (int j = 0; j < 5; ++j)
      if (!br || t < probes[j]) ++below[j];
  }
  for (int j = 0; j < 5; ++j) {
    const double mc = static_cast<double>(below[j]) / n;
    const double an = sudakov(e, tmax, probes[j], 0.2, 1.0);
    std::printf("t %.1f no-branching MC %.4f analytic %.4f\n", probes[j], mc, an);
    EXPECT_NEAR(mc, an, 4.0 * std::sqrt(an * (1 - an) / n) + 0.002) << probes[j];
  }
  lushow = keep;
}

// Emission rates against the neutrino energy on a proton at rest: an
// initial-state emission needs 2 GeV of c.m. energy besides the struck
// parton, impossible for sqrt(s) < 4 GeV (E < 8 GeV); a final-state one a
// largest virtuality 4 pT-hat^2 above (m_q + Q0)^2.
TEST(LundShower, EmissionRatesAndThresholds) {
  rluxgo(3, 4243, 0, 0);
  lund_driver_settings(12, 1);
  const int n = 8000 / kLundScale;
  double prev_isr = -1.0, prev_fsr = -1.0;
  for (double e : {3.0, 7.0, 20.0, 50.0, 150.0}) {
    ASSERT_TRUE(lund_init_at_rest(14, 2212, e));
    int nisr = 0, nfsr = 0, nev = 0, below = 0;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(pyevnt(), 0);
      ++nev;
      nisr += pyhard.nisr > 0;
      nfsr += pyhard.nfsr > 0;
      const double mq = ulmass(pyhard.kfout);
      if (4.0 * pyhard.q2 * (1.0 - pyhard.yhat) < (mq + 1.0) * (mq + 1.0)) {
        ++below;
        EXPECT_EQ(pyhard.nfsr, 0) << "final-state branching below its threshold";
      }
    }
    const double fi = static_cast<double>(nisr) / nev, ff = static_cast<double>(nfsr) / nev;
    std::printf("E %.0f ISR %.4f FSR %.4f below FSR threshold %.3f\n", e, fi, ff,
                static_cast<double>(below) / nev);
    if (e < 8.0) {
      EXPECT_EQ(nisr, 0) << e;
    }
    if (e >= 20.0) {
      EXPECT_GT(ff, prev_fsr + 0.02) << e;
      EXPECT_GE(fi, prev_isr) << e;
    }
    prev_isr = fi;
    prev_fsr = ff;
  }
  EXPECT_GT(prev_fsr, 0.2);
  EXPECT_GT(prev_isr, 0.005);
}

// <pT^2> of forward charged hadrons about the current direction in the
// hadronic c.m. against x_F = 2 p_z / W (nu p at 150 GeV, 10 < W < 20):
// rises with x_F (the "seagull" of the bubble-chamber and muon data, from
// about 0.2 GeV^2 near x_F = 0.1 to 0.4-0.6 GeV^2 at x_F ~ 0.5), more
// steeply with the final-state shower.  A gluon fragmented as a kink of the
// string shares its transverse momentum among several hadrons: the layer
// gives 0.35 GeV^2 at 0.4 < x_F < 0.8, below those data (0.40 when each
// gluon was split into two string pieces).
void pt2_xf(bool shower, double out[3]) {
  rluxgo(3, shower ? 4244 : 4245, 0, 0);
  lund_driver_settings(12, 1);
  pypars.mstp71 = shower ? 1 : 0;
  pypars.mstp61 = shower ? 1 : 0;
  ASSERT_TRUE(lund_init_at_rest(14, 2212, 150.0));
  const double edge[4] = {0.05, 0.2, 0.4, 0.8};
  double s[3] = {0, 0, 0}, c[3] = {0, 0, 0};
  const int n = 20000 / kLundScale;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    if (!pyhard.icc || pyhard.w < 10.0 || pyhard.w > 20.0) continue;
    // Hadronic system: the stable lines after the lepton, without the
    // photons the lepton radiated (mother line 5).
    LuV4 ph = {0, 0, 0, 0};
    for (int l = 8; l <= lujets.n; ++l)
      if (lujets.k[l - 1][0] == 1 && lujets.k[l - 1][2] != 5) ph = ph + lu_p4(l);
    const double wh = std::sqrt(ludot(ph, ph));
    const LuV4 q = lu_boost_to_rest(ph - lu_p4(2), ph, wh);
    const double qa = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    for (int l = 8; l <= lujets.n; ++l) {
      if (lujets.k[l - 1][0] != 1 || luchge(lujets.k[l - 1][1]) == 0) continue;
      if (std::abs(lujets.k[l - 1][1]) < 100) continue;
      const LuV4 p = lu_boost_to_rest(lu_p4(l), ph, wh);
      const double pl = (p.x * q.x + p.y * q.y + p.z * q.z) / qa;
      const double pt2 = p.x * p.x + p.y * p.y + p.z * p.z - pl * pl;
      const double xf = 2.0 * pl / wh;
      for (int b = 0; b < 3; ++b)
        if (xf >= edge[b] && xf < edge[b + 1]) s[b] += pt2, c[b] += 1;
    }
  }
  for (int b = 0; b < 3; ++b) out[b] = s[b] / c[b];
  pypars.mstp71 = pypars.mstp61 = 1;
}

TEST(LundShower, ForwardTransverseMomentumAgainstXF) {
  double on[3], off[3];
  pt2_xf(true, on);
  pt2_xf(false, off);
  for (int b = 0; b < 3; ++b)
    std::printf("x_F bin %d <pT2> showers %.3f none %.3f\n", b, on[b], off[b]);
  EXPECT_LT(on[0], on[1]);
  EXPECT_LT(on[1], on[2]);
  EXPECT_GT(on[0], 0.12);
  EXPECT_LT(on[0], 0.35);
  EXPECT_GT(on[2], 0.3);
  EXPECT_LT(on[2], 0.8);
  EXPECT_GT(on[2], 1.1 * off[2]);
}

} // namespace

namespace {

// A gluon initiator of the initial-state shower leaves a valence quark and
// a diquark, both string ends; the event conserves charge and baryon
// number.
TEST(LundShower, GluonInitiatorRemnant) {
  rluxgo(3, 4246, 0, 0);
  lund_driver_settings(12, 1);
  ASSERT_TRUE(lund_init_at_rest(14, 2212, 200.0));
  int ngluon = 0;
  const int n = 40000 / kLundScale;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    if (pyhard.kfinit != 21) continue;
    ++ngluon;
    int nq = 0, ndq = 0, chg = 0, bar = 0;
    for (int l = 3; l <= lujets.n; ++l) {
      const int kf = lujets.k[l - 1][1], mo = lujets.k[l - 1][2];
      if (mo == 2 && lujets.k[l - 1][0] >= 11 && (kf == 1 || kf == 2)) ++nq;
      if (mo == 2 && lujets.k[l - 1][0] >= 11 && lu_isdiquark(kf) && kf > 0) ++ndq;
      if (lujets.k[l - 1][0] == 1) {
        chg += luchge(kf);
        bar += lubaryon3(kf);
      }
    }
    EXPECT_GE(nq, 1) << i;
    EXPECT_GE(ndq, 1) << i;
    EXPECT_EQ(chg, 3) << i; // the proton's charge, in thirds
    EXPECT_EQ(bar, 3) << i;
  }
  std::printf("gluon initiators %d of %d\n", ngluon, n);
  EXPECT_GT(ngluon, 0);
}

} // namespace

namespace {

constexpr double kAlphaQed = 1.0 / 137.035999;

// First-branching density of a time-like parton of energy E from TMAX
// down to TMIN at fixed coupling C (alpha/2pi times the colour factor),
// P(z) = (1 + z^2)/(1 - z), daughters at the cut-off masses M1, M2 and
// pT^2 = z(1-z)t >= QC^2/4: returns the no-branching probability and adds
// the expected number of first branchings per parton with 1 - z in
// [EDGE[b], EDGE[b+1]) to EXPECT[b].
double first_branching(double e, double tmax, double tmin, double c, double m1, double m2,
                       double qc, const double* edge, int nbin, double* expect) {
  auto prim = [](double z) { return -2.0 * std::log(1.0 - z) - z - 0.5 * z * z; };
  const int n = 20000;
  const double l1 = std::log(std::min(tmax, e * e)), l0 = std::log(tmin);
  const double dl = (l1 - l0) / n;
  double lnd = 0.0; // log of the no-branching probability down to t
  for (int i = 0; i < n; ++i) {
    const double tt = std::exp(l1 - (i + 0.5) * dl);
    double zlo = 0.0, zhi = 0.0;
    if (tt > (m1 + m2) * (m1 + m2)) {
      const double lam =
          std::sqrt((tt - m1 * m1 - m2 * m2) * (tt - m1 * m1 - m2 * m2) - 4 * m1 * m1 * m2 * m2);
      const double beta = std::sqrt(1.0 - tt / (e * e));
      zlo = 0.5 * (1.0 + (m1 * m1 - m2 * m2) / tt - beta * lam / tt);
      zhi = 0.5 * (1.0 + (m1 * m1 - m2 * m2) / tt + beta * lam / tt);
      const double d = 1.0 - qc * qc / tt;
      if (d > 0.0) {
        zlo = std::max(zlo, 0.5 * (1.0 - std::sqrt(d)));
        zhi = std::min(zhi, 0.5 * (1.0 + std::sqrt(d)));
      } else {
        zhi = zlo;
      }
    }
    if (zhi <= zlo) continue;
    const double rate = c * (prim(zhi) - prim(zlo)) * dl;
    const double surv = std::exp(lnd - 0.5 * rate);
    for (int b = 0; b < nbin; ++b) {
      const double a = std::max(zlo, 1.0 - edge[b + 1]), h = std::min(zhi, 1.0 - edge[b]);
      if (h > a) expect[b] += surv * c * (prim(h) - prim(a)) * dl;
    }
    lnd -= rate;
  }
  return std::exp(lnd);
}

// Photons off a muon of 10 GeV from t = 80 GeV^2: the no-emission
// probability against the Sudakov form factor of the leading-log
// l -> l gamma splitting function at alpha_em, and the photon energy
// spectrum of the first emission against the same density (chi^2).
TEST(LundShower, LeptonPhotonSudakovAndSpectrum) {
  rluxgo(3, 4247, 0, 0);
  lund_driver_settings(12, 1);
  const LushowRecord keep = lushow;
  const double e = 10.0, tmax = 80.0, mmu = ulmass(13), qg = lushow.q0gamma;
  const int n = 400000 / kLundScale;
  const double edge[7] = {0.05, 0.1, 0.2, 0.35, 0.5, 0.7, 0.95};
  double expect[6] = {0, 0, 0, 0, 0, 0};
  const double noem = first_branching(e, tmax, (mmu + qg) * (mmu + qg), kAlphaQed / (2.0 * M_PI),
                                      mmu + 0.5 * qg, 0.5 * qg, qg, edge, 6, expect);
  int nem = 0;
  double hist[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    double t, z;
    int k1, k2;
    if (!lushow_evolve(13, e, tmax, M_PI, t, z, k1, k2)) continue;
    ASSERT_EQ(k1, 13);
    ASSERT_EQ(k2, 22);
    ++nem;
    for (int b = 0; b < 6; ++b)
      if (1.0 - z >= edge[b] && 1.0 - z < edge[b + 1]) ++hist[b];
  }
  const double pem = 1.0 - noem;
  std::printf("muon photon emission MC %.5f analytic %.5f\n", static_cast<double>(nem) / n, pem);
  EXPECT_NEAR(static_cast<double>(nem) / n, pem, 4.0 * std::sqrt(pem / n));
  double chi2 = 0.0;
  for (int b = 0; b < 6; ++b) {
    const double ex = n * expect[b];
    chi2 += (hist[b] - ex) * (hist[b] - ex) / ex;
    std::printf("1-z [%.2f, %.2f) MC %.0f expected %.1f\n", edge[b], edge[b + 1], hist[b], ex);
  }
  EXPECT_LT(chi2, 22.0); // 6 bins, p ~ 1e-3
  // No photons with the photon branchings switched off.
  lushow.mstj41 = 1;
  double t, z;
  int k1, k2;
  for (int i = 0; i < 1000; ++i) EXPECT_FALSE(lushow_evolve(13, e, tmax, M_PI, t, z, k1, k2));
  lushow = keep;
}

// Deep-inelastic events (nu_e p at 400 GeV) with photons off the
// electron: the lepton line keeps
// the generated x and Q^2 exactly, the photons are final lines with the
// outgoing lepton as mother, four-momentum is conserved with them, and a
// neutral-current event has none.
TEST(LundShower, LeptonRadiationKeepsXAndQ2) {
  rluxgo(3, 4248, 0, 0);
  lund_driver_settings(12, 1);
  ASSERT_TRUE(lund_init_at_rest(12, 2212, 400.0));
  const int n = 6000 / kLundScale;
  int nrad = 0, ncc = 0;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    int ngam = 0;
    LuV4 sum = {0, 0, 0, 0};
    for (int l = 3; l <= lujets.n; ++l) {
      if (lujets.k[l - 1][0] != 1) continue;
      sum = sum + lu_p4(l);
      if (lujets.k[l - 1][1] == 22 && lujets.k[l - 1][2] == 5) {
        ++ngam;
        EXPECT_GT(l, 7);
      }
    }
    ASSERT_EQ(ngam, pyhard.nglep);
    const LuV4 tot = lu_p4(1) + lu_p4(2);
    EXPECT_NEAR(sum.e, tot.e, 1e-9 * tot.e);
    EXPECT_NEAR(sum.z, tot.z, 1e-9 * tot.e);
    EXPECT_NEAR(sum.x, tot.x, 1e-9 * tot.e);
    if (!pyhard.icc) {
      EXPECT_EQ(ngam, 0);
      continue;
    }
    ++ncc;
    if (ngam == 0) continue;
    ++nrad;
    ASSERT_EQ(lujets.k[6][1], 11);
    const LuV4 q = lu_p4(1) - lu_p4(7);
    const double q2 = -ludot(q, q);
    const double x = q2 / (2.0 * ludot(lu_p4(2), q));
    EXPECT_NEAR(q2, pyhard.q2, 1e-9 * pyhard.q2);
    EXPECT_NEAR(x, pyhard.x, 1e-9 * pyhard.x);
  }
  std::printf("CC events with photons off the electron: %d of %d\n", nrad, ncc);
  EXPECT_GT(nrad, 0.002 * ncc);
  EXPECT_LT(nrad, 0.05 * ncc);
}

// First gluon emission of a quark in a pair of mass 20 GeV at fixed
// alpha_s with the matrix-element correction: at fixed t/s-hat the
// energy fraction follows the first-order q qbar g matrix element
// (x1^2 + x2^2)/((1-x1)(1-x2)) (chi^2), unlike the uncorrected shower.
TEST(LundShower, FirstEmissionFollowsMatrixElement) {
  rluxgo(3, 4249, 0, 0);
  lund_driver_settings(12, 1);
  const LushowRecord keep = lushow;
  lushow.alpsfix = 0.2;
  lushow.mstj41 = 1;
  const double shat = 400.0, e = 10.0, tau0 = 0.10, tau1 = 0.14;
  const int nb = 10;
  const double zlo = 0.20, zhi = 0.75, dz = (zhi - zlo) / nb;
  double hist[nb] = {}, me[nb] = {}, ps[nb] = {};
  const int n = 240000; // cheap, the same under the sanitizers
  for (int i = 0; i < n; ++i) {
    double t, z;
    int k1, k2;
    if (!lushow_evolve_me(2, e, shat, M_PI, shat, t, z, k1, k2) || k2 != 21) continue;
    const double tau = t / shat;
    if (tau < tau0 || tau >= tau1 || z < zlo || z >= zhi) continue;
    ++hist[static_cast<int>((z - zlo) / dz)];
  }
  // Expected shapes on a fine grid: dx1 dx2 = (1 + tau) dtau dz.
  for (int it = 0; it < 50; ++it) {
    const double tau = tau0 + (it + 0.5) * (tau1 - tau0) / 50;
    for (int iz = 0; iz < 100 * nb; ++iz) {
      const double z = zlo + (iz + 0.5) * dz / 100;
      const double x1 = z * (1 + tau), x2 = 1 - tau;
      me[iz / 100] += (x1 * x1 + x2 * x2) / ((1 - x1) * (1 - x2)) * (1 + tau);
      ps[iz / 100] += (1 + z * z) / (1 - z) / tau;
    }
  }
  double nh = 0, nme = 0, nps = 0;
  for (int b = 0; b < nb; ++b) nh += hist[b], nme += me[b], nps += ps[b];
  double chi_me = 0, chi_ps = 0;
  for (int b = 0; b < nb; ++b) {
    const double em = nh * me[b] / nme, ep = nh * ps[b] / nps;
    chi_me += (hist[b] - em) * (hist[b] - em) / em;
    chi_ps += (hist[b] - ep) * (hist[b] - ep) / ep;
  }
  std::printf("first emission: %.0f in the window, chi2/9 ME %.1f shower %.1f\n", nh, chi_me,
              chi_ps);
  EXPECT_GT(nh, 1000.0);
  EXPECT_LT(chi_me, 30.0); // 9 degrees of freedom, p ~ 5e-4
  EXPECT_GT(chi_ps, 3.0 * chi_me + 30.0);
  lushow = keep;
}

// Azimuth of a gluon's branching about the plane of its production (gluon
// polarisation only): <cos 2 phi> = a/2 with a the product of the
// production polarisation and the analysing power of the branching, from
// the polarised splitting functions: production from q -> q g with gluon
// fraction x: 2(1-x)/(1+(1-x)^2); from g -> g g: 2(1-x)^2/(1+x^4+(1-x)^4);
// analysing power of g -> g g: z(1-z)/(z/(1-z)+(1-z)/z+z(1-z)) > 0, of
// g -> q qbar: -2z(1-z)/(z^2+(1-z)^2) < 0.
TEST(LundShower, GluonPolarisationAzimuth) {
  rluxgo(3, 4250, 0, 0);
  lund_driver_settings(12, 1);
  const LushowRecord keep = lushow;
  lushow.mstj46 = 1;
  lushow.mstj41 = 1;
  static LuShower sh;
  double sc[2] = {0, 0}, sa[2] = {0, 0}, hc = 0.0;
  int cnt[2] = {0, 0}, nh = 0;
  const int n = 40000; // the same under the sanitizers: the g -> g g asymmetry is small
  for (int i = 0; i < n; ++i) {
    sh.shat = 0.0;
    sh.partner = {0, 0, -1, 1};
    const double t = lushow_tree(sh, 2, 1, 0, 2, 50.0, 2500.0);
    const LuV4 pj = {0.0, 0.0, std::sqrt(2500.0 - t), 50.0};
    if (!lushow_kinematics(sh, pj)) continue;
    for (int j = 1; j < sh.n; ++j) {
      const LuShowParton& p = sh.q[j];
      if (p.kf != 21 || p.d1 < 0) continue;
      const LuShowParton& m = sh.q[p.mo];
      if (sh.q[m.d2].kf != 21) continue;
      const LuShowParton& s = sh.q[m.d1 == j ? m.d2 : m.d1];
      const LuShowParton& a = sh.q[p.d1];
      const double x = m.d1 == j ? m.z : 1.0 - m.z;
      const double dprod = m.kf == 21
                               ? 2 * std::pow(1 - x, 2) / (1 + std::pow(x, 4) + std::pow(1 - x, 4))
                               : 2 * (1 - x) / (1 + (1 - x) * (1 - x));
      const double z = p.z;
      const int kind = a.kf == 21 ? 0 : 1;
      const double an = kind == 0 ? z * (1 - z) / (z / (1 - z) + (1 - z) / z + z * (1 - z))
                                  : -2 * z * (1 - z) / (z * z + (1 - z) * (1 - z));
      auto cross = [](const LuV4& u, const LuV4& v) {
        return LuV4{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 0.0};
      };
      const LuV4 n1 = cross(p.p, s.p), n2 = cross(p.p, a.p);
      const double l1 = std::sqrt(n1.x * n1.x + n1.y * n1.y + n1.z * n1.z);
      const double l2 = std::sqrt(n2.x * n2.x + n2.y * n2.y + n2.z * n2.z);
      if (!(l1 > 0) || !(l2 > 0)) continue;
      const double cphi = (n1.x * n2.x + n1.y * n2.y + n1.z * n2.z) / (l1 * l2);
      sc[kind] += 2 * cphi * cphi - 1;
      sa[kind] += 0.5 * dprod * an;
      ++cnt[kind];
      if (kind == 0 && x < 0.3 && z > 0.3 && z < 0.7) hc += 2 * cphi * cphi - 1, ++nh;
    }
  }
  for (int k = 0; k < 2; ++k) {
    const double sig = std::sqrt(0.5 * cnt[k]);
    std::printf("%s: %d branchings, <cos 2phi> %.4f expected %.4f +- %.4f\n",
                k == 0 ? "g -> g g" : "g -> q qbar", cnt[k], sc[k] / cnt[k], sa[k] / cnt[k],
                sig / cnt[k]);
    EXPECT_NEAR(sc[k], sa[k], 4.0 * sig) << k;
  }
  // g -> g g in the production plane: soft production, balanced branching,
  // where a/2 is 0.04-0.055.
  std::printf("g -> g g, x < 0.3, 0.3 < z < 0.7: %d, <cos 2phi> %.4f\n", nh, hc / nh);
  EXPECT_GT(hc, 3.0 * std::sqrt(0.5 * nh));
  EXPECT_LT(sc[1], -4.0 * std::sqrt(0.5 * cnt[1])); // perpendicular to it
  lushow = keep;
}

// Partons emitted by the initial-state shower evolve on as time-like
// partons (and do not with mstp63 = 0); charge and four-momentum stay
// conserved.
TEST(LundShower, InitialStateEmissionsShowerOn) {
  rluxgo(3, 4251, 0, 0);
  lund_driver_settings(12, 1);
  int nisr[2] = {0, 0}, nbr[2] = {0, 0};
  for (int mode : {2, 0}) {
    pypars.mstp63 = mode;
    ASSERT_TRUE(lund_init_at_rest(14, 2212, 300.0));
    const int n = 12000 / kLundScale;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(pyevnt(), 0);
      nisr[mode == 0] += pyhard.nisr > 0;
      nbr[mode == 0] += pyhard.nisrfsr;
    }
  }
  pypars.mstp63 = 2;
  std::printf("events with initial-state emissions %d, their branchings %d (off: %d, %d)\n",
              nisr[0], nbr[0], nisr[1], nbr[1]);
  EXPECT_GT(nbr[0], 0.05 * nisr[0]);
  EXPECT_EQ(nbr[1], 0);
}

} // namespace

namespace {

// Coherence azimuth: a soft gluon emitted at angle theta_k from its
// emitter, whose colour partner (the sister) lies at theta_j, has the
// azimuthal density of the dipole's interference term,
// 1 + (cos theta_k - cos theta_j) / (1 - cos theta_jk); its mean cos phi
// about the partner follows from the integrals of 1/(a - b cos phi).
TEST(LundShower, CoherenceAzimuthTowardsThePartner) {
  rluxgo(3, 4252, 0, 0);
  lund_driver_settings(12, 1);
  const LushowRecord keep = lushow;
  lushow.mstj46 = 2;
  lushow.mstj41 = 1;
  static LuShower sh;
  double sum = 0.0, sexp = 0.0;
  int cnt = 0;
  const int n = 8000 / kLundScale;
  auto unit = [](const LuV4& v) {
    const double a = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return LuV4{v.x / a, v.y / a, v.z / a, 0.0};
  };
  auto dot = [](const LuV4& u, const LuV4& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
  for (int i = 0; i < n; ++i) {
    sh.shat = 0.0;
    sh.partner = {0, 0, -1, 1};
    const double t = lushow_tree(sh, 2, 1, 0, 2, 50.0, 2500.0);
    if (!lushow_kinematics(sh, {0.0, 0.0, std::sqrt(2500.0 - t), 50.0})) continue;
    for (int j = 1; j < sh.n; ++j) {
      const LuShowParton& p = sh.q[j];
      if (p.d1 < 0) continue;
      const LuShowParton& a = sh.q[p.d1];
      const LuShowParton& b = sh.q[p.d2];
      if (b.kf != 21 || a.kf == 22 || (a.kf == 21 && p.kf != 21)) continue;
      const LuShowParton& k = (a.kf != 21 || b.e <= a.e) ? b : a;
      const LuShowParton& m = sh.q[p.mo];
      const LuV4 nv = unit(p.p), sv = unit(sh.q[m.d1 == j ? m.d2 : m.d1].p), kv = unit(k.p);
      const double cj = dot(sv, nv), ck = dot(kv, nv);
      const double sj = std::sqrt(std::max(0.0, 1 - cj * cj)),
                   sk = std::sqrt(std::max(0.0, 1 - ck * ck));
      const double dc = ck - cj, aa = 1 - cj * ck, bb = sj * sk;
      if (dc <= 0 || bb < 1e-6 || aa - bb < 1e-9) continue;
      const LuV4 sp = {sv.x - cj * nv.x, sv.y - cj * nv.y, sv.z - cj * nv.z, 0};
      const LuV4 kp = {kv.x - ck * nv.x, kv.y - ck * nv.y, kv.z - ck * nv.z, 0};
      const double cphi = dot(sp, kp) / std::sqrt(dot(sp, sp) * dot(kp, kp));
      const double r = std::sqrt(aa * aa - bb * bb);
      const double w0 = 1 + dc / r, w1 = dc / bb * (aa / r - 1);
      sum += cphi;
      sexp += w1 / w0;
      ++cnt;
    }
  }
  const double sig = std::sqrt(0.5 * cnt);
  std::printf("soft gluons %d: <cos phi> about the partner %.4f expected %.4f +- %.4f\n", cnt,
              sum / cnt, sexp / cnt, sig / cnt);
  EXPECT_NEAR(sum, sexp, 4.0 * sig);
  EXPECT_GT(sum, 5.0 * sig);
  lushow = keep;
}

} // namespace
