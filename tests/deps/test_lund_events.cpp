// Complete events of the Lund layer: conservation laws, record layout and
// status codes, exact lepton kinematics, decay switches, for neutrinos and
// antineutrinos on protons and neutrons, at rest and moving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "deps/cern/ranlux.h"
#include "deps/lund/lufrag.h"
#include "tests/support/lund_setup.h"
#include "tests/support/support.h"

namespace {

struct Case {
  int beam, target;
  double e;
  bool moving; // nucleon with a Fermi momentum, neutrino off axis
};

double dot4(const double* a, const double* b) {
  return a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

// Checks one event; returns an empty string or the first fault.
std::string check_event(const Case& c) {
  const int n = lujets.n;
  auto k = [](int i, int j) { return lujets.k[i - 1][j - 1]; };
  auto p = [](int i) { return lujets.p[i - 1]; };
  if (k(1, 1) != 21 || k(2, 1) != 21 || k(1, 2) != c.beam || k(2, 2) != c.target)
    return "beam lines";
  for (int i = 3; i <= 6; ++i)
    if (k(i, 1) != 21) return "hard-process documentation lines";
  // Lepton: the first stable entry, on line 7.
  const int kflep = pyhard.icc ? (c.beam > 0 ? c.beam - 1 : c.beam + 1) : c.beam;
  if (k(7, 1) != 1 || k(7, 2) != kflep) return "lepton line";
  double sum[4] = {0, 0, 0, 0}, had[4] = {0, 0, 0, 0};
  int chg = 0, bar = 0;
  bool shuffled = false;
  for (int i = 3; i <= n; ++i) {
    const int ks = k(i, 1), kf = k(i, 2);
    if (i > 2 && (k(i, 3) < 0 || k(i, 3) >= i)) return "mother after daughter";
    if (kf == 91 && k(i, 5) == k(i, 4)) shuffled = true;
    if (ks == 11 && !lu_isparton(kf) && kf != 91 && kf != 92) {
      // A decayed particle: daughters after it, pointing back to it.
      if (k(i, 4) <= i || k(i, 5) < k(i, 4) || k(i, 5) > n) return "daughter range";
      for (int d = k(i, 4); d <= k(i, 5); ++d)
        if (k(d, 3) != i) return "daughter's mother";
      const int kc = lucomp(kf);
      if (kc == 0 || ludat3.mdcy[kc - 1][0] != 1) return "decayed although switched off";
    }
    if (ks == 1 || ks == 2) {
      if (lu_isparton(kf)) return "unfragmented parton";
      const int kc = lucomp(kf);
      if (kc == 0) return "unknown code " + std::to_string(kf);
      if (ludat3.mdcy[kc - 1][0] == 1 && ludat3.mdcy[kc - 1][2] > 0)
        return "undecayed " + std::to_string(kf);
      if (std::fabs(std::sqrt(std::max(0.0, dot4(p(i), p(i)))) - p(i)[4]) > 1e-6 * (1 + p(i)[3]))
        return "mass shell";
      for (int j = 0; j < 4; ++j) sum[j] += p(i)[j];
      if (i != 7)
        for (int j = 0; j < 4; ++j) had[j] += p(i)[j];
      chg += luchge(kf);
      bar += lubaryon3(kf);
    }
  }
  double tot[4];
  for (int j = 0; j < 4; ++j) tot[j] = p(1)[j] + p(2)[j];
  for (int j = 0; j < 4; ++j)
    if (std::fabs(sum[j] - tot[j]) > 1e-9 * tot[3]) return "four-momentum";
  if (chg != luchge(c.target)) return "charge";
  if (bar != 3) return "baryon number";
  // x and Q^2 of the lepton and the hadronic mass are the generated ones
  // (unless a one-hadron cluster exchanged momentum with the lepton).
  if (!shuffled) {
    double q[4];
    for (int j = 0; j < 4; ++j) q[j] = p(1)[j] - p(7)[j];
    const double q2 = -dot4(q, q), pq = dot4(p(2), q);
    if (std::fabs(q2 - pyhard.q2) > 1e-7 * (pyhard.q2 + 1.0)) return "Q^2";
    if (std::fabs(q2 / (2 * pq) - pyhard.x) > 1e-7 * (pyhard.x + 1e-3)) return "x";
    const double w = std::sqrt(dot4(had, had));
    if (std::fabs(w - pyhard.w) > 1e-7 * pyhard.w) return "W";
  }
  return "";
}

class LundEvents : public ::testing::TestWithParam<Case> {};

TEST_P(LundEvents, ConserveAndFollowTheRecordLayout) {
  const Case c = GetParam();
  rluxgo(3, 1000 + std::abs(c.beam) + c.target + static_cast<int>(c.e), 0, 0);
  lund_driver_settings(12, 1);
  double pnu[3] = {0.0, 0.0, c.e}, pn[3] = {0.0, 0.0, 0.0};
  if (c.moving) {
    const double th = 0.7, ph = 2.1;
    pnu[0] = c.e * std::sin(th) * std::cos(ph);
    pnu[1] = c.e * std::sin(th) * std::sin(ph);
    pnu[2] = c.e * std::cos(th);
    pn[0] = 0.12, pn[1] = -0.15, pn[2] = 0.09;
  }
  ASSERT_TRUE(lund_init(c.beam, c.target, pnu, pn));
  const int nev = 8000 / kLundScale;
  int ncc = 0, nhad = 0;
  for (int i = 0; i < nev; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    const std::string fault = check_event(c);
    ASSERT_EQ(fault, "") << "event " << i;
    ncc += pyhard.icc;
    nhad += lujets.n;
  }
  // Both currents occur; charged current dominates.
  EXPECT_GT(ncc, nev / 2);
  EXPECT_LT(ncc, nev);
}

INSTANTIATE_TEST_SUITE_P(Beams, LundEvents,
                         ::testing::Values(Case{14, 2212, 3.0, false}, Case{14, 2112, 3.0, false},
                                           Case{-14, 2212, 3.0, false}, Case{-14, 2112, 3.0, false},
                                           Case{14, 2212, 10.0, false}, Case{14, 2112, 10.0, true},
                                           Case{-14, 2212, 10.0, true},
                                           Case{-14, 2112, 10.0, false}, Case{12, 2212, 50.0, true},
                                           Case{14, 2112, 50.0, false},
                                           Case{-12, 2212, 50.0, false},
                                           Case{-14, 2112, 200.0, true}));

// A tau from a tau-neutrino event stays when its decay is switched off and
// decays (products after it, tau status 11) when it is on.
TEST(LundEvents, TauDecaySwitch) {
  rluxgo(3, 77, 0, 0);
  for (bool stable : {true, false}) {
    lund_driver_settings(12, 1, stable);
    ASSERT_TRUE(lund_init_at_rest(16, 2112, 20.0));
    int ntau = 0;
    for (int i = 0; i < 2000 / kLundScale; ++i) {
      ASSERT_EQ(pyevnt(), 0);
      if (!pyhard.icc) continue;
      ++ntau;
      ASSERT_EQ(lujets.k[6][1], 15);
      if (stable) {
        ASSERT_EQ(lujets.k[6][0], 1);
      } else {
        ASSERT_EQ(lujets.k[6][0], 11);
        ASSERT_GT(lujets.k[6][3], 7);
        ASSERT_GT(lujets.v[6][4], 0.0) << "proper lifetime of the decayed tau";
      }
    }
    EXPECT_GT(ntau, 100);
  }
}

// With the library's own defaults every pi0 and eta decays; with the
// driver's switches none does, and every eta' does.
TEST(LundEvents, DecaySwitchesOfPi0EtaAndEtaPrime) {
  rluxgo(3, 31, 0, 0);
  lund_driver_settings(12, 1);
  ludat3_defaults();
  ASSERT_TRUE(lund_init_at_rest(14, 2212, 20.0));
  int npi0_stable = 0, npi0_decayed = 0;
  for (int i = 0; i < 2000 / kLundScale; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    for (int l = 1; l <= lujets.n; ++l) {
      if (lujets.k[l - 1][1] != 111) continue;
      (lujets.k[l - 1][0] == 1 ? npi0_stable : npi0_decayed)++;
    }
  }
  EXPECT_EQ(npi0_stable, 0);
  EXPECT_GT(npi0_decayed, 1000 / kLundScale);
  lund_driver_settings(12, 1);
  ASSERT_TRUE(lund_init_at_rest(14, 2212, 20.0));
  int netap = 0;
  for (int i = 0; i < 4000 / kLundScale; ++i) {
    ASSERT_EQ(pyevnt(), 0);
    for (int l = 1; l <= lujets.n; ++l) {
      const int kf = lujets.k[l - 1][1], ks = lujets.k[l - 1][0];
      if (kf == 111 || kf == 221 || kf == 223 || std::abs(kf) == 311 || kf == 130 || kf == 310) {
        ASSERT_EQ(ks, 1) << kf;
      }
      if (kf == 331) {
        ASSERT_EQ(ks, 11);
        ++netap;
      }
    }
  }
  EXPECT_GT(netap, 10);
}

// Initialisation refuses unknown names and too low energies.
TEST(LundEvents, InitialisationErrors) {
  lund_driver_settings(12, 1);
  const double pnu[3] = {0, 0, 5}, pn[3] = {0, 0, 0};
  for (int j = 0; j < 3; ++j) lujets.p[0][j] = pnu[j], lujets.p[1][j] = pn[j];
  std::string out;
  int r = 0;
  out = capture_stdout([&] { r = pyinit("USER", "nu_mu", "pi+", 0.0); });
  EXPECT_EQ(r, 1);
  EXPECT_NE(out.find("unknown beam or target"), std::string::npos);
  out = capture_stdout([&] { r = pyinit("CMS", "nu_mu", "p+", 0.0); });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(pyevnt(), 1);
  pypars.parp2 = 10.0;
  out = capture_stdout([&] { r = pyinit("USER", "nu_mu    ", "p+      ", 0.0); });
  EXPECT_EQ(r, 1);
  EXPECT_NE(out.find("too low"), std::string::npos);
  pypars.parp2 = 0.001;
  EXPECT_EQ(pyinit("USER", "nu_mu    ", "p+      ", 0.0), 0);
}

} // namespace
