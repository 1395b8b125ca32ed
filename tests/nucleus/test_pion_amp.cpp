// Pion-nucleon partial waves (free and Pauli-corrected), the density and
// Fermi-momentum functions of the cascade, and the per-step probability
// tables at their edges.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "core/base/records.h"
#include "core/base/target.h"
#include "nucleus/records.h"
#include "nucleus/transport.h"
#include "tests/support/support.h"

namespace {

void set_nucleus(int z) {
  const int a = z == 6 ? 12 : (z == 8 ? 16 : (z == 18 ? 40 : 56));
  vesktarget = {a - z, z, 0, a};
  nesettarg();
  nework.numne = 5;
}

// Relative agreement to the four significant figures given.
void expect_c(EfComplex v, double re, double im, double tol = 6e-4) {
  EXPECT_NEAR(v.re, re, std::fabs(re) * tol) << "re";
  EXPECT_NEAR(v.im, im, std::fabs(im) * tol) << "im";
}

using Wave = EfComplex (*)(float);
struct WaveCase {
  const char* name;
  Wave f;
  int n; // T = Q^n f
};
const WaveCase kWaves[] = {{"S11", efs11, 1}, {"S31", efs31, 1}, {"P11", efp11, 3},
                           {"P13", efp13, 3}, {"P31", efp31, 3}, {"P33", efp33, 3},
                           {"D13", efd13, 1}, {"D15", efd15, 1}};

TEST(PionWaves, ReferenceValuesAt200) {
  expect_c(efs11(200), 8.917e-4, 1.644e-4);
  expect_c(efs31(200), -1.028e-3, 2.211e-4);
  expect_c(efp33(200), 5.635e-8, 8.954e-8);
  expect_c(efd13(200), 4.089e-5, 3.344e-7);
}

// Elastic waves: Im T = |T|^2 at every momentum, |T| <= 1.
TEST(PionWaves, UnitarityOfEveryWave) {
  for (const auto& w : kWaves) {
    for (float q = 20.0f; q <= 700.0f; q += 17.0f) {
      const EfComplex v = w.f(q);
      const double qn = std::pow(double(q), w.n);
      const double tr = v.re * qn, ti = v.im * qn;
      EXPECT_NEAR(ti, tr * tr + ti * ti, 2e-6 + 1e-5 * ti) << w.name << " q=" << q;
      EXPECT_LE(ti, 1.0 + 1e-6) << w.name;
    }
  }
}

// P33 passes through 90 degrees at W = 1233 MeV (q about 228 MeV/c).
TEST(PionWaves, P33ResonanceAt1233) {
  auto t = [](float q) {
    const EfComplex v = efp33(q);
    return EfComplex{v.re * q * q * q, v.im * q * q * q};
  };
  EXPECT_GT(t(220.0f).re, 0.0f);
  EXPECT_LT(t(236.0f).re, 0.0f);
  EXPECT_GT(t(228.0f).im, 0.99f);
  // Below threshold of the Delta the phase is small.
  EXPECT_LT(t(50.0f).im, 0.01f);
}

// Finite limits at zero momentum: S and P waves tend to their scattering
// lengths, D waves to 0; no NaN anywhere.
TEST(PionWaves, ZeroMomentumLimits) {
  for (const auto& w : kWaves) {
    const EfComplex z = w.f(0.0f);
    const EfComplex s = w.f(0.01f);
    ASSERT_TRUE(std::isfinite(z.re) && std::isfinite(z.im)) << w.name;
    EXPECT_EQ(z.im, 0.0f) << w.name;
    EXPECT_NEAR(z.re, s.re, 1e-4 * std::fabs(s.re) + 1e-20) << w.name;
  }
  EXPECT_EQ(efd13(0.0f).re, 0.0f);
}

// A target in which effrmgas(R = 0) gives the Fermi momentum PF.
void set_fermi(float pf) {
  set_nucleus(8);
  eftarget.atarg = eftarget.ztarg = 1.0f;
  eftarget.wshape = 0.0f;
  eftarget.crad = 100.0f;
  eftarget.adiff = 0.5f;
  const double rho = std::pow(pf / 197.33, 1.0 / 0.33333) / (3.0 * 3.141593 * 3.141593 * 0.1709);
  eftarget.dnorm = static_cast<float>(1.0 / rho);
  ASSERT_NEAR(effrmgas(16, 8, 0.0f), pf, 2e-3f);
}

TEST(PionWaves, MediumCorrectedReferenceValues) {
  const float sk[3] = {0, 0, 200}, ppi[3] = {0, 0, 300};
  struct {
    float gk, pf;
    double s11re, s11im, p33re, p33im;
  } cases[] = {{100, 200, 9.270e-4, 1.781e-4, 5.600e-8, 9.034e-8},
               {400, 100, 8.864e-4, 1.624e-4, 5.845e-8, 8.464e-8},
               {0, 250, 8.766e-4, 1.586e-4, 6.202e-8, 5.432e-8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gk);
    set_fermi(c.pf);
    const float gk[3] = {0, 0, c.gk};
    expect_c(efs11mc(sk, gk, ppi, 0.0f), c.s11re, c.s11im, 1.2e-3);
    expect_c(efp33mc(sk, gk, ppi, 0.0f), c.p33re, c.p33im, 1.2e-3);
  }
  set_nucleus(8);
}

// The blocking integral does not depend on the wave, only on l: for waves
// of one l, 1/f_medium - 1/f_free is the same, -(2c/pi) I_l.  That ties
// every corrected S wave to efs11mc and every P wave to efp33mc (both held
// to reference values above); efcalamp's eight combinations are then those
// of the single-wave routines.  Pairs with the pole inside and outside the
// blocking range and with no Fermi sea.
TEST(PionWaves, CombinedAmplitudesFromTheSingleWaves) {
  struct Pair {
    float sk[3], gk[3], ppi[3], pf;
  } pairs[] = {{{0, 0, 200}, {0, 0, 100}, {0, 0, 300}, 200},
               {{0, 0, 200}, {0, 0, 400}, {0, 0, 300}, 100},
               {{30, -60, 150}, {80, 20, 250}, {100, 0, 280}, 250},
               {{0, 120, 260}, {0, 300, 500}, {0, 150, 420}, 150},
               {{0, 0, 200}, {0, 0, 100}, {0, 0, 300}, 0}};
  auto inv = [](EfComplex a) {
    const double d = double(a.re) * a.re + double(a.im) * a.im;
    return std::complex<double>(a.re / d, -a.im / d);
  };
  auto near = [](EfComplex got, EfComplex want, const char* what) {
    const double scale = std::hypot(want.re, want.im);
    EXPECT_NEAR(got.re, want.re, 1e-6 * scale) << what;
    EXPECT_NEAR(got.im, want.im, 1e-6 * scale) << what;
  };
  auto lin = [](float a, EfComplex x, float b, EfComplex y) {
    return EfComplex{a * x.re + b * y.re, a * x.im + b * y.im};
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.pf);
    if (p.pf > 0) {
      set_fermi(p.pf);
    } else {
      set_nucleus(8);
      eftarget.dnorm = 1e30f; // no nucleons: pF = 0
    }
    const float k = std::sqrt(p.sk[0] * p.sk[0] + p.sk[1] * p.sk[1] + p.sk[2] * p.sk[2]);
    const EfComplex s11 = efs11mc(p.sk, p.gk, p.ppi, 0.0f), s31 = efs31mc(p.sk, p.gk, p.ppi, 0.0f);
    const EfComplex p11 = efp11mc(p.sk, p.gk, p.ppi, 0.0f), p13 = efp13mc(p.sk, p.gk, p.ppi, 0.0f);
    const EfComplex p31 = efp31mc(p.sk, p.gk, p.ppi, 0.0f), p33 = efp33mc(p.sk, p.gk, p.ppi, 0.0f);
    const auto s_shift = inv(s11) - inv(efs11(k)), p_shift = inv(p33) - inv(efp33(k));
    if (p.pf > 0) {
      ASSERT_GT(std::abs(s_shift), 1e-3 * std::abs(inv(s11)));
      ASSERT_GT(std::abs(p_shift), 1e-3 * std::abs(inv(p33)));
    }
    const struct {
      const char* name;
      EfComplex mc, free;
      std::complex<double> shift;
    } waves[] = {{"S31", s31, efs31(k), s_shift},
                 {"P11", p11, efp11(k), p_shift},
                 {"P13", p13, efp13(k), p_shift},
                 {"P31", p31, efp31(k), p_shift}};
    for (const auto& w : waves) {
      const auto d = inv(w.mc) - inv(w.free);
      EXPECT_LT(std::abs(d - w.shift), 1e-5 * std::abs(inv(w.mc)) + 1e-4 * std::abs(w.shift))
          << w.name;
    }
    pshift = {};
    efcalamp(p.sk, p.gk, p.ppi, 0.0f);
    near(pshift.s11, s11, "s11");
    near(pshift.s31, s31, "s31");
    near(pshift.p1nf, lin(1, p11, 2, p13), "p1nf");
    near(pshift.p3nf, lin(1, p31, 2, p33), "p3nf");
    near(pshift.p1sf, lin(1, p11, -1, p13), "p1sf");
    near(pshift.p3sf, lin(1, p31, -1, p33), "p3sf");
    near(pshift.d1nf, lin(2, efd13(k), 3, efd15(k)), "d1nf");
    near(pshift.d1sf, lin(1, efd13(k), -1, efd15(k)), "d1sf");
  }
  set_nucleus(8);
}

// No Fermi sea at all (pF = 0 with xiK = 0) and k = 0 give finite values.
TEST(PionWaves, MediumCorrectionDegenerateInputs) {
  set_fermi(200);
  const float zero[3] = {0, 0, 0}, ppi[3] = {0, 0, 300}, gk[3] = {0, 0, 100};
  const EfComplex a = efp33mc(zero, gk, ppi, 0.0f);
  EXPECT_TRUE(std::isfinite(a.re) && std::isfinite(a.im));
  const EfComplex b = efs11mc(zero, zero, zero, 0.0f);
  EXPECT_TRUE(std::isfinite(b.re) && std::isfinite(b.im));
  float sq = effsquar(4, zero, zero);
  EXPECT_TRUE(std::isfinite(sq));
  set_nucleus(8);
}

// Isospin: with the P33 wave alone, pi+p : pi-p elastic : pi-p -> pi0 n is
// 9 : 1 : 2 at every angle; the mode pairs that must agree agree.
TEST(PionWaves, IsospinStructure) {
  const EfComplex p33 = efp33(228.0f);
  pshift = {};
  pshift.p3nf = {2 * p33.re, 2 * p33.im};
  pshift.p3sf = {-p33.re, -p33.im};
  const float sk[3] = {0, 0, 228};
  for (float c = -0.9f; c < 1.0f; c += 0.3f) {
    const float skd[3] = {228 * std::sqrt(1 - c * c), 0, 228 * c};
    const float s1 = effsquar(1, sk, skd), s8 = effsquar(8, sk, skd), s10 = effsquar(10, sk, skd);
    EXPECT_NEAR(s8 / s1, 1.0 / 9.0, 1e-5);
    EXPECT_NEAR(s10 / s1, 2.0 / 9.0, 1e-5);
  }
  // Full amplitudes near the Delta: the angle-integrated ratios stay close.
  set_nucleus(8);
  const float gk[3] = {0, 0, 0}, ppi[3] = {0, 0, 300};
  efcalamp(sk, gk, ppi, 6.0f);
  double sum[11] = {};
  for (int i = 0; i < 40; ++i) {
    const float c = -1.0f + (i + 0.5f) / 20.0f;
    const float skd[3] = {228 * std::sqrt(1 - c * c), 0, 228 * c};
    for (int m = 0; m <= 10; ++m) sum[m] += effsquar(m, sk, skd);
  }
  EXPECT_NEAR(sum[8] / sum[1], 1.0 / 9.0, 0.03);
  EXPECT_NEAR(sum[10] / sum[1], 2.0 / 9.0, 0.04);
  EXPECT_EQ(sum[0], 0.0);
  EXPECT_EQ(effsquar(11, sk, sk), 0.0f);
  const float skd[3] = {100, 50, 190};
  EXPECT_EQ(effsquar(4, sk, skd), effsquar(5, sk, skd));
  EXPECT_EQ(effsquar(2, sk, skd), effsquar(8, sk, skd));
  EXPECT_EQ(effsquar(1, sk, skd), effsquar(9, sk, skd));
  EXPECT_EQ(effsquar(3, sk, skd), effsquar(10, sk, skd));
  EXPECT_EQ(effsquar(6, sk, skd), effsquar(7, sk, skd));
  // Forward and backward: no spin flip.
  const float fw[3] = {0, 0, 228}, bw[3] = {0, 0, -228};
  EXPECT_TRUE(std::isfinite(effsquar(2, sk, fw)) && std::isfinite(effsquar(2, sk, bw)));
}

// ---- Density and Fermi momentum --------------------------------------------------

TEST(PionDensity, EdgeValues) {
  set_nucleus(8);
  EXPECT_EQ(efabrho(0.0f), 0.9999999f);
  EXPECT_NEAR(effrmgas(16, 8, 0.0f), 269.0f, 1.0f);
  EXPECT_EQ(efconv2roxy(6.8f), 6.9999f);
  set_nucleus(6);
  EXPECT_NEAR(efabrho(0.0f), 0.989f, 0.001f);
  EXPECT_NEAR(effrmgas(12, 6, 0.0f), 268.0f, 1.0f);
  EXPECT_NEAR(efconv2roxy(0.0f), 0.787f, 0.002f);
  EXPECT_EQ(efabrho(6.2f), 0.00001f); // beyond C / sqrt(-w)
  EXPECT_EQ(efconv2roxy(2.5f * 2.355f - 0.01f), 6.9999f);
  set_nucleus(18);
  EXPECT_EQ(efconv2roxy(0.0f), 1e-6f);
  EXPECT_EQ(efconv2roxy(8.8f), 6.9999f); // s <= 0 beyond 8.56 fm
  set_nucleus(26);
  EXPECT_EQ(efconv2roxy(0.0f), 1e-6f);
  set_nucleus(8);
}

// ---- Step probabilities ----------------------------------------------------------

float kinetic(float p) { return std::sqrt(p * p + 139.0f * 139.0f) - 139.0f; }

TEST(PionProbabilities, OxygenTableEdges) {
  set_nucleus(8);
  EXPECT_NEAR(efqepath(kinetic(424.9f), 0.0f), 0.588f, 2e-4f);
  EXPECT_NEAR(efqepath(kinetic(425.5f), 0.0f), 0.881f * 0.66f, 3e-3f);
  // Linear to 0 below 180 MeV/c; flat absorption below 130 MeV/c.
  EXPECT_NEAR(efqepath(kinetic(90.0f), 0.0f), 0.129f * 0.5f, 3e-4f);
  EXPECT_NEAR(efabpath(kinetic(60.0f), 0.0f), 0.119f, 1e-4f);
  EXPECT_NEAR(efabpath(kinetic(120.0f), 1.0f), 0.109f, 1e-4f);
  EXPECT_EQ(efabpath(kinetic(480.5f), 0.0f), 0.0f);
  EXPECT_NEAR(efqepath(kinetic(480.5f), 0.0f), (0.666f - 0.22f * 0.054f) * 0.66f, 1e-3f);
  EXPECT_EQ(efqepath(kinetic(900.0f), 0.0f), 0.0f);
  // 850 MeV/c exactly reads the last scale value, not past the table.
  EXPECT_NEAR(efqepath(kinetic(850.0f), 0.0f), 0.696f * 0.66f, 3e-3f);
  // Radius interpolation: halfway between rows 2 and 3 at 300 MeV/c.
  EXPECT_NEAR(efqepath(kinetic(300.0f), 2.5f), 0.5f * (0.577f + 0.343f), 1e-3f);
  float pesc, pqe, pabs, pcoh = 7;
  efpqeab(kinetic(300.0f), 7.0f, 0.1f, pesc, pqe, pabs, pcoh);
  EXPECT_EQ(pesc, 1.0f);
  EXPECT_EQ(pcoh, 7.0f);
  efpqeab(kinetic(300.0f), 2.0f, 0.1f, pesc, pqe, pabs, pcoh);
  EXPECT_NEAR(pqe, 0.0577f, 1e-5f);
  EXPECT_NEAR(pabs, 0.0372f, 1e-5f);
  EXPECT_NEAR(pesc, 1 - 0.0577f - 0.0372f, 1e-5f);
}

// Every nucleus: the mapped radius stays inside the oxygen table over the
// whole tracking sphere, and the cut beyond R8/2.73 * 7 applies.
TEST(PionProbabilities, EveryNucleusOverTheWholeSphere) {
  for (int z : {6, 8, 18, 26}) {
    set_nucleus(z);
    const float cut = eftarget.rscale / 2.73f * 7.0f;
    for (float r = 0.0f; r < eftarget.rmax; r += 0.05f) {
      for (float p : {100.0f, 250.0f, 400.0f, 470.0f}) {
        const float q = efqepath(kinetic(p), r), a = efabpath(kinetic(p), r);
        ASSERT_TRUE(q >= 0.0f && q < 1.0f && a >= 0.0f && a < 1.0f) << z << " " << r;
        if (r > cut) {
          EXPECT_EQ(a, 0.0f);
          if (p <= 425.0f) { // the scale branch above 425 MeV/c has no cut
            EXPECT_EQ(q, 0.0f);
          }
        }
      }
    }
  }
  set_nucleus(18);
  EXPECT_EQ(efabpath(kinetic(300.0f), 9.0f), 0.0f);
  EXPECT_GT(efqepath(kinetic(450.0f), 9.0f), 0.0f);
  set_nucleus(8);
}

TEST(PionProbabilities, CrossSectionsAbove500) {
  set_nucleus(8);
  float st, rs;
  int ie;
  efpncrsh(339.0f, 1, 1, st, rs, ie);
  EXPECT_EQ(ie, 1);
  efpncrsh(340.0f, 1, 1, st, rs, ie);
  EXPECT_EQ(ie, 0);
  EXPECT_FLOAT_EQ(st, 90.0f);
  EXPECT_FLOAT_EQ(rs, 1.0f);
  efpncrsh(600.0f, 1, 0, st, rs, ie); // pi+ n: pi- p class
  EXPECT_FLOAT_EQ(rs, 13.0f / 30.0f);
  efpncrsh(600.0f, -1, 0, st, rs, ie); // pi- n: pi+ p class
  EXPECT_FLOAT_EQ(rs, 1.0f);
  efpncrsh(600.0f, 0, 1, st, rs, ie);
  EXPECT_FLOAT_EQ(rs, 13.0f / 30.0f);
  efpncrsh(1e6f, 1, 1, st, rs, ie);
  EXPECT_FLOAT_EQ(st, 23.5f);
  EXPECT_FLOAT_EQ(rs, 3.3f / 24.0f);
  int stop = 0;
  capture_stdout([&] { efpncrsh(600.0f, 2, 1, st, rs, ie); }, &stop);
  EXPECT_EQ(stop, 1);

  float pesc, pel, pinel, pcoh;
  efpqeabh(600.0f, 0.0f, 0.1f, 1, 1, pesc, pel, pinel, pcoh);
  const float rho0 = 15.0f / 100.33f;
  EXPECT_NEAR(pcoh, 0.1f * efabrho(0.0f) * (26.0f / 10.0f * rho0), 1e-6f);
  EXPECT_NEAR(pinel, 0.1f * efabrho(0.0f) * (0.0f / 10.0f * rho0), 1e-6f);
  EXPECT_EQ(pel, 0.0f);
  // Many knocked-out nucleons in carbon: probabilities clamp at 0.
  set_nucleus(6);
  nework.numne = 100;
  efpqeabh(800.0f, 0.0f, 0.1f, 1, 0, pesc, pel, pinel, pcoh);
  EXPECT_EQ(pinel, 0.0f);
  EXPECT_EQ(pcoh, 0.0f);
  EXPECT_EQ(pesc, 1.0f);
  set_nucleus(8);
}

} // namespace
