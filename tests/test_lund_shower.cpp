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
// steeply with the final-state shower.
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
  EXPECT_GT(on[2], 0.35);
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
