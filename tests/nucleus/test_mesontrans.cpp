// Eta and omega transport: early returns, the eta's resonance decays and
// final channels, its interaction rate against the mean free path, the
// omega's cross sections, step outcomes, decays and its secondary buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/kinematics.h"
#include "core/base/nucpos.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/target.h"
#include "deps/cern/ranlux.h"
#include "nucleus/decay.h"
#include "nucleus/efmeson.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr int kParticles = 6000;
#else
constexpr int kParticles = 100000;
#endif

void set_oxygen() {
  vesktarget = {8, 8, 0, 16};
  nesettarg();
  nenupr.pfsurf = 0.225f;
}

// Scriptable stand-in for the pion cascade: records what it was handed.
struct PionCall {
  int kin;
  float x[3], p[3];
};
std::vector<PionCall> pion_calls;
int fake_final_code = 0; // 0: hand back the code it got

void fake_pion(float, float, int kin, const float x[3], const float pin[3], int& nabs, int& nzig,
               int& kfi, float pout[3]) {
  pion_calls.push_back({kin, {x[0], x[1], x[2]}, {pin[0], pin[1], pin[2]}});
  nabs = -1;
  nzig = 0;
  kfi = fake_final_code ? fake_final_code : kin;
  for (int i = 0; i < 3; ++i) pout[i] = fake_final_code == 100000 ? 0.0f : pin[i];
}

struct FakePion {
  FakePion() {
    pion_calls.clear();
    fake_final_code = 0;
    eftrceta_set_pion_transport(fake_pion);
  }
  ~FakePion() { eftrceta_set_pion_transport(nullptr); }
};

float norm(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(EtaTransport, OutsideTheSphereReturnsAtOnceWithoutDraws) {
  set_oxygen();
  FakePion fake;
  const float x[3] = {0.0f, 2.5f, 2.0f}; // 3.2 fm
  const float p[3] = {100.0f, -200.0f, 300.0f};
  int nint = -1, npi = -1, kf1 = 0, kf2 = 5;
  float p1[3], p2[3] = {1, 1, 1};
  const auto d0 = rlu_count();
  eftrceta(x, p, nint, npi, p1, p2, kf1, kf2);
  EXPECT_EQ(rlu_count(), d0);
  EXPECT_EQ(nint, 0);
  EXPECT_EQ(npi, 0);
  EXPECT_EQ(kf1, 221);
  EXPECT_EQ(kf2, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p1[i], p[i]);
    EXPECT_EQ(p2[i], 0.0f);
  }
  EXPECT_TRUE(pion_calls.empty());
}

TEST(EtaTransport, CrossSectionAndPathEdges) {
  float sig = -1.0f;
  sigeta(1490.0f, 0.0f, sig); // at threshold: no division by zero
  EXPECT_EQ(sig, 0.0f);
  float rho = 0.0f;
  EXPECT_TRUE(std::isinf(passl(rho, 0.0f)));
  EXPECT_EQ(rho, 1e-6f);
  rho = 0.138f;
  EXPECT_NEAR(passl(rho, 10.0f), 1.0f / (0.138f * 1.0f), 1e-4f);
  // Near the N*(1535) peak both resonances add; check against the formula.
  const float w = 1535.0f, q = 200.0f;
  const double k = q / 197.0, x = 1.54 * k, g = 150.0 * x * x * x / (1.0 + x * x);
  const double ref = 10.0 * 3.14 / (k * k) *
                     (0.35 * g * 0.65 * g / (g * g / 4.0) +
                      0.07 * g * 0.8 * g / ((1650.0 - w) * (1650.0 - w) + g * g / 4.0));
  sigeta(w, q, sig);
  EXPECT_NEAR(sig, ref, 1e-4 * ref);
}

// Channel shares, charges and four-momentum balance of the resonance decay.
TEST(EtaTransport, ResonanceDecayChannelsChargesAndBalance) {
  rluxgo(3, 4711, 0, 0);
  const int n = kParticles / 2;
  int count[4] = {0, 0, 0, 0};
  for (int ev = 0; ev < n; ++ev) {
    const float w = 1500.0f + 300.0f * rlu();
    float amn, am1, am2, pn[3], pm1[3], pm2[3];
    int npi, kf1, kf2;
    typdcy(w, amn, am1, am2, pn, pm1, pm2, npi, kf1, kf2);
    ASSERT_GE(npi, 0);
    ASSERT_LE(npi, 3);
    ++count[npi];
    double e = std::sqrt(double(norm(pn)) * norm(pn) + amn * amn) +
               std::sqrt(double(norm(pm1)) * norm(pm1) + am1 * am1);
    if (npi > 1) e += std::sqrt(double(norm(pm2)) * norm(pm2) + am2 * am2);
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(pn[i] + pm1[i] + pm2[i], 0.0f, 0.02f);
    ASSERT_NEAR(e, w, 0.02);
    switch (npi) {
    case 0:
      ASSERT_EQ(kf1, 221);
      ASSERT_EQ(kf2, 0);
      break;
    case 1:
      ASSERT_TRUE(kf1 == 111 || kf1 == 211 || kf1 == -211);
      ASSERT_EQ(kf2, 0);
      break;
    default: {
      // pi Delta and rho N: two pions of total charge -1, 0 or +1
      const auto q = [](int kf) { return kf == 111 ? 0 : (kf > 0 ? 1 : -1); };
      ASSERT_TRUE(kf1 == 111 || std::abs(kf1) == 211);
      ASSERT_TRUE(kf2 == 111 || std::abs(kf2) == 211);
      ASSERT_LE(std::abs(q(kf1) + q(kf2)), 1);
    }
    }
  }
  const double share[4] = {0.35, 0.42, 0.10, 0.13};
  for (int c = 0; c < 4; ++c) {
    const double f = double(count[c]) / n, sd = std::sqrt(share[c] * (1 - share[c]) / n);
    EXPECT_NEAR(f, share[c], 5 * sd) << "channel " << c;
  }
}

// Final channels of whole etas: 0-3, pions handed to the cascade from the
// eta's position, two pions for every NPI above 1.
TEST(EtaTransport, FinalChannelsAndPionsHandedToTheCascade) {
  set_oxygen();
  rluxgo(3, 99, 0, 0);
  FakePion fake;
  int seen[4] = {0, 0, 0, 0};
  for (int ev = 0; ev < 3000; ++ev) {
    const float x[3] = {0.0f, 0.0f, 0.0f};
    const float p[3] = {0.0f, 0.0f, 600.0f};
    int nint, npi, kf1, kf2;
    float p1[3], p2[3];
    pion_calls.clear();
    capture_stdout([&] { eftrceta(x, p, nint, npi, p1, p2, kf1, kf2); });
    ASSERT_GE(npi, 0);
    ASSERT_LE(npi, 3);
    ++seen[npi];
    if (npi == 0) {
      EXPECT_EQ(kf1, 221);
      EXPECT_EQ(kf2, 0);
      EXPECT_TRUE(pion_calls.empty());
    } else {
      ASSERT_GE(nint, 1);
      ASSERT_EQ(pion_calls.size(), npi > 1 ? 2u : 1u);
      EXPECT_EQ(kf1, pion_calls[0].kin);
      if (npi > 1)
        EXPECT_EQ(kf2, pion_calls[1].kin);
      else {
        EXPECT_EQ(kf2, 0);
        EXPECT_EQ(norm(p2), 0.0f);
      }
      // handed from where the eta was, along the z axis
      EXPECT_EQ(pion_calls[0].x[0], 0.0f);
      EXPECT_LE(pion_calls[0].x[2], 3.0f);
    }
  }
  for (int c = 1; c < 4; ++c) EXPECT_GT(seen[c], 0) << c;
  // The cascade's final code replaces the pion's.
  fake_final_code = 100000;
  int nint = 0, npi = 0, kf1 = 0, kf2 = 0;
  float p1[3], p2[3];
  for (int t = 0; t < 200 && npi < 2; ++t) {
    const float x[3] = {0, 0, 0}, p[3] = {0, 0, 600.0f};
    capture_stdout([&] { eftrceta(x, p, nint, npi, p1, p2, kf1, kf2); });
  }
  ASSERT_GE(npi, 2);
  EXPECT_EQ(kf1, 100000);
  EXPECT_EQ(kf2, 100000);
}

// The fraction of etas from the centre that interact at least once in the
// 43 steps to the 3 fm surface, against the rate the Fermi-averaged cross
// section and the density 0.138 fm^-3 give (computed here from the
// cross-section formula).
TEST(EtaTransport, InteractionFractionAgainstMeanFreePath) {
  set_oxygen();
  FakePion fake;
  for (float pe : {300.0f, 600.0f, 1000.0f}) {
    rluxgo(3, 12345, 0, 0);
    const double v = pe / std::sqrt(550.0 * 550.0 + pe * pe);
    double sw = 0.0, swp = 0.0;
    const int nmc = 200000;
    for (int i = 0; i < nmc; ++i) {
      float pf, dir[3];
      int iw;
      rnferm(pf, iw);
      rndir(dir);
      const double en = std::sqrt(940.0 * 940.0 + pf * pf), vn = pf / en;
      double dv2 = 0.0, ptot2 = 0.0;
      const double pv[3] = {0.0, 0.0, pe};
      for (int k = 0; k < 3; ++k) {
        const double d = (k == 2 ? v : 0.0) - vn * dir[k];
        dv2 += d * d;
        const double pt = pv[k] + pf * dir[k];
        ptot2 += pt * pt;
      }
      const double wacc = std::sqrt(dv2) / (v + 1.0);
      const double e = en + std::sqrt(550.0 * 550.0 + double(pe) * pe);
      const double w2 = e * e - ptot2, w = std::sqrt(w2);
      const double q2 = (w2 - 1490.0 * 1490.0) * (w2 - 390.0 * 390.0) / (4.0 * w2);
      double sig = 0.0;
      if (q2 > 0.0) {
        const double k = std::sqrt(q2) / 197.0, x = 1.54 * k;
        const double g = 150.0 * x * x * x / (1.0 + x * x);
        sig = 10.0 * 3.14 / (k * k) *
              (0.35 * g * 0.65 * g / ((1535.0 - w) * (1535.0 - w) + g * g / 4.0) +
               0.07 * g * 0.8 * g / ((1650.0 - w) * (1650.0 - w) + g * g / 4.0));
      }
      sw += wacc;
      swp += wacc * (1.0 - std::exp(-0.07 * 0.138 * sig / 10.0));
    }
    const double pstep = swp / sw;
    const double expect = 1.0 - std::pow(1.0 - pstep, 43);
    int hit = 0;
    const int n = kParticles / 4;
    const float x[3] = {0, 0, 0}, p[3] = {0.0f, pe, 0.0f};
    capture_stdout([&] {
      for (int ev = 0; ev < n; ++ev) {
        int nint, npi, kf1, kf2;
        float p1[3], p2[3];
        eftrceta(x, p, nint, npi, p1, p2, kf1, kf2);
        hit += nint > 0;
      }
    });
    const double f = double(hit) / n, sd = std::sqrt(expect * (1 - expect) / n);
    EXPECT_NEAR(f, expect, 4.5 * sd + 0.004) << "p = " << pe << " expected " << expect;
  }
}

TEST(OmegaTransport, CrossSectionTableEdgesAndInterpolation) {
  EXPECT_FLOAT_EQ(efxsctom(500.0f, 3), 0.1f); // below its first point
  EXPECT_FLOAT_EQ(efxsctom(800.0f, 3), 0.1f);
  EXPECT_FLOAT_EQ(efxsctom(600.0f, 4), 1.054f); // held above 400
  for (float p : {5.0f, 10.0f, 55.0f, 90.0f}) EXPECT_FLOAT_EQ(efxsctom(p, 5), 15.06f);
  EXPECT_NEAR(efxsctom(200.0f, 1), 11.66f, 2e-5f);
  EXPECT_FLOAT_EQ(efxsctom(5000.0f, 6), 0.0336f);
  // log-log: the geometric mean of the momenta gives that of the values
  EXPECT_NEAR(efxsctom(std::sqrt(100.0f * 200.0f), 1), std::sqrt(23.87f * 11.66f), 1e-3f);
  std::string out = capture_stdout([] { EXPECT_TRUE(std::isinf(efxsctom(NAN, 1))); });
  EXPECT_EQ(out, " error\n");
}

// Outcome shares of one omega step against the cross sections times the
// density at the centre of oxygen (0.15 efabrho), and the decay rate.
TEST(OmegaTransport, StepOutcomesFollowCrossSectionsAndLifetime) {
  set_oxygen();
  rluxgo(3, 777, 0, 0);
  const float step = 1.0f, p = 500.0f;
  const double rho = 0.15 * 0.9999999;
  const double sig[6] = {3.981, 20.66, 0.1, 1.054, 12.75, 0.5796};
  double w[8];
  double sum = 0.0;
  for (int i = 0; i < 6; ++i) sum += w[i] = sig[i] * rho * 0.1 * step;
  sum += w[6] = step * 782.0 / (p * 23.4);
  w[7] = 1.0 - sum;
  int count[8] = {};
  const int n = kParticles;
  for (int i = 0; i < n; ++i) {
    int it;
    efprobom(p, 0.0f, step, it);
    ASSERT_GE(it, 1);
    ASSERT_LE(it, 8);
    ++count[it - 1];
  }
  for (int i = 0; i < 8; ++i) {
    const double sd = std::sqrt(w[i] * (1 - w[i]) / n);
    EXPECT_NEAR(double(count[i]) / n, w[i], 5 * sd + 1e-4) << "outcome " << i + 1;
  }
}

TEST(OmegaTransport, FreeDecayBranchingAndBalance) {
  rluxgo(3, 31, 0, 0);
  const int n = kParticles;
  int c3 = 0, cg = 0, c2 = 0;
  const float p[3] = {100.0f, -300.0f, 400.0f};
  const double e0 = std::sqrt(782.0 * 782.0 + 260000.0);
  for (int i = 0; i < n; ++i) {
    int nd, ids[3] = {0, 0, 0};
    float pd[3][3];
    efomegadcy(p, nd, ids, pd);
    double e = 0.0, s[3] = {0, 0, 0};
    for (int k = 0; k < nd; ++k) {
      const double m = ids[k] == 22 ? 0.0 : (ids[k] == 111 ? 135.0 : 140.0);
      e += std::sqrt(m * m + double(norm(pd[k])) * norm(pd[k]));
      for (int j = 0; j < 3; ++j) s[j] += pd[k][j];
    }
    ASSERT_NEAR(e, e0, 0.05);
    for (int j = 0; j < 3; ++j) ASSERT_NEAR(s[j], p[j], 0.05);
    if (nd == 3)
      ++c3;
    else if (ids[1] == 22)
      ++cg;
    else
      ++c2;
  }
  const double ref[3] = {0.888 / 0.994, 0.085 / 0.994, 0.021 / 0.994};
  EXPECT_NEAR(ref[0], 0.8934, 1e-4);
  const int got[3] = {c3, cg, c2};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(double(got[k]) / n, ref[k], 5 * std::sqrt(ref[k] * (1 - ref[k]) / n));
}

TEST(OmegaTransport, ThreeBodyDecayAtRestSums) {
  rluxgo(3, 5, 0, 0);
  for (int i = 0; i < 2000; ++i) {
    float q1[3], q2[3], q3[3];
    dcy3bd(782.0f, 140.0f, 140.0f, 135.0f, q1, q2, q3);
    for (int j = 0; j < 3; ++j) ASSERT_NEAR(q1[j] + q2[j] + q3[j], 0.0f, 1e-3f);
    const double e =
        std::hypot(140.0, norm(q1)) + std::hypot(140.0, norm(q2)) + std::hypot(135.0, norm(q3));
    ASSERT_NEAR(e, 782.0, 0.05);
  }
}

// Each pion's energy reaches its kinematic limit, (M^2 - (m_j + m_k)^2 +
// m_i^2) / 2M: 355.2 MeV for a charged pion of omega -> pi+ pi- pi0 with
// the system's masses, 357.5 MeV for the neutral one.  The Dalitz density
// near the limit is flat in (E1, E2), so 10^4 decays come within a few MeV
// of it; none lies above it.
TEST(OmegaTransport, ThreeBodyDecayReachesEachPionsKinematicLimit) {
  rluxgo(3, 41, 0, 0);
  const float am = 782.0f, m[3] = {140.0f, 140.0f, 135.0f};
  double top[3] = {0.0, 0.0, 0.0}, lim[3];
  for (int i = 0; i < 3; ++i) {
    const double mjk = m[(i + 1) % 3] + m[(i + 2) % 3];
    lim[i] = (double(am) * am - mjk * mjk + double(m[i]) * m[i]) / (2.0 * am);
  }
  EXPECT_NEAR(lim[0], 355.18, 0.01);
  for (int n = 0; n < 10000; ++n) {
    float q[3][3];
    dcy3bd(am, m[0], m[1], m[2], q[0], q[1], q[2]);
    for (int i = 0; i < 3; ++i) top[i] = std::max(top[i], std::hypot(double(m[i]), norm(q[i])));
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_GT(top[i], lim[i] - 3.0) << "pion " << i;
    EXPECT_LT(top[i], lim[i] + 0.05) << "pion " << i;
  }
}

TEST(OmegaTransport, RhoPiNBelowItsThresholdIsNoInteraction) {
  set_oxygen();
  rluxgo(3, 8, 0, 0);
  const float plow[3] = {0.0f, 0.0f, 300.0f}; // W < 770 + 135 + 938
  for (int i = 0; i < 100; ++i) {
    int it = 3, nump = -1, fpid[3];
    float pf[3][3], pn[3];
    efkinom(it, plow, pf, fpid, pn, nump);
    ASSERT_EQ(it, 8);
    ASSERT_EQ(nump, 0);
  }
  const float phigh[3] = {0.0f, 0.0f, 2000.0f};
  int it = 3, nump = 0, fpid[3];
  float pf[3][3], pn[3];
  efkinom(it, phigh, pf, fpid, pn, nump);
  EXPECT_EQ(it, 3);
  ASSERT_EQ(nump, 3);
  EXPECT_EQ(std::abs(fpid[0]), 211);
  EXPECT_EQ(fpid[1], 111);
  EXPECT_EQ(fpid[2], 111);
  it = 9;
  efkinom(it, phigh, pf, fpid, pn, nump);
  EXPECT_EQ(it, -10);
  EXPECT_EQ(nump, 0);
  it = 5; // elastic keeps |p|
  efkinom(it, phigh, pf, fpid, pn, nump);
  EXPECT_EQ(fpid[0], 223);
  EXPECT_NEAR(norm(pf[0]), 2000.0f, 0.01f);
}

TEST(OmegaTransport, OutsideTheRadiusDecaysThereIntoTheBuffer) {
  set_oxygen();
  rluxgo(3, 9, 0, 0);
  omegaout = SecondaryBuffer{};
  omegaout.iparsec = 7;
  const float x[3] = {eftarget.rmax, 0.0f, 0.0f};
  const float p[3] = {300.0f, 0.0f, 0.0f};
  int nflag = 0;
  eftrcomega(x, p, 223, nflag);
  EXPECT_EQ(nflag, 1);
  ASSERT_GE(omegaout.nsec, 2);
  ASSERT_LE(omegaout.nsec, 3);
  for (int k = 0; k < omegaout.nsec; ++k) {
    EXPECT_EQ(omegaout.iorgsec[k], 7);
    EXPECT_GT(omegaout.possec[k][0], eftarget.rmax);
  }
}

// A full buffer keeps every entry it holds; the surplus goes with a line.
TEST(OmegaTransport, FullBufferDropsTheSurplusWithALine) {
  set_oxygen();
  rluxgo(3, 10, 0, 0);
  omegaout = SecondaryBuffer{};
  omegaout.nsec = 49;
  omegaout.ipsec[48] = 4242;
  const float x[3] = {0.0f, 0.0f, eftarget.rmax + 1.0f};
  const float p[3] = {0.0f, 0.0f, 300.0f};
  int nflag = 0;
  std::string out = capture_stdout([&] { eftrcomega(x, p, 223, nflag); });
  EXPECT_EQ(omegaout.nsec, 50);
  EXPECT_EQ(omegaout.ipsec[48], 4242);
  EXPECT_NE(omegaout.ipsec[49], 0);
  const std::string line = "  ********** ERROR  MULTIPLICITY > 50 IN OMEGA-DECAY ******\n";
  ASSERT_NE(out.find(line), std::string::npos);
  EXPECT_EQ(out.find(line), out.rfind(line)); // once
  out = capture_stdout([&] { eftrcomega(x, p, 223, nflag); });
  EXPECT_EQ(omegaout.nsec, 50);
  EXPECT_EQ(omegaout.ipsec[48], 4242);
  EXPECT_NE(out.find("MULTIPLICITY > 50"), std::string::npos);
}

TEST(OmegaTransport, ProductsAreMesonsOfUnitCharge) {
  set_oxygen();
  rluxgo(3, 11, 0, 0);
  for (float pm : {300.0f, 1000.0f}) {
    for (int ev = 0; ev < 2000; ++ev) {
      omegaout = SecondaryBuffer{};
      const float x[3] = {0, 0, 0}, p[3] = {pm, 0, 0};
      int nflag = 0;
      eftrcomega(x, p, 223, nflag);
      ASSERT_GE(omegaout.nsec, 1);
      ASSERT_LE(omegaout.nsec, 3);
      int q = 0;
      for (int k = 0; k < omegaout.nsec; ++k) {
        const int c = omegaout.ipsec[k];
        ASSERT_TRUE(c == 211 || c == -211 || c == 111 || c == 22) << c;
        q += c == 211 ? 1 : (c == -211 ? -1 : 0);
      }
      // omega N -> mesons N': the mesons carry charge -1, 0 or +1
      ASSERT_LE(std::abs(q), 1);
    }
  }
}

} // namespace
