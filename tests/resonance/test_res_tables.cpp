// Resonance total cross sections: the compiled tables against every
// reference value, the table routines (grid, interpolation, clamping, tau
// cut), the four dispatchers, and a few rows recomputed by the integrator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "resonance/resonance.h"
#include "tests/support/support.h"
#include "tools/res_given.h"
#include "tools/res_integral.h"

namespace {

constexpr int kNch[4] = {7, 3, 3, 3};

const float* table_row(int fam, int fl, int part, int ch) {
  const int n = kNch[fam];
  const int row = ch < 10 ? ch - 1 : n + ch - 11;
  switch (fam) {
  case 0:
    return rs_tab_pion[fl][part][row];
  case 1:
    return rs_tab_eta[fl][part][row];
  case 2:
    return rs_tab_kaon[fl][part][row];
  default:
    return rs_tab_photon[fl][part][row];
  }
}

const float* etbl(int fam) { return fam == 1 || fam == 2 ? rs_etbl_eta : rs_etbl_pion; }
int ngrid(int fam) { return fam == 1 || fam == 2 ? 23 : 24; }

int grid_index(int fam, float e) {
  for (int j = 0; j < ngrid(fam); ++j)
    if (etbl(fam)[j] == e) return j;
  return -1;
}

bool is_nc(int fam, int ch) {
  const int c = ch > 10 ? ch - 10 : ch;
  return fam == 0 ? c >= 4 : c >= 2;
}

} // namespace

TEST(ResTables, EveryReferenceValueHeld) {
  int n = 0;
  for (const auto& r : res_given::kRows) {
    const float* row = table_row(r.fam, r.fl, 0, r.ch);
    for (int k = 0; k < 6; ++k) {
      const float e = res_given::kEnergies[r.fam == 1 || r.fam == 2 ? 1 : 0][k];
      const int j = grid_index(r.fam, e);
      ASSERT_GE(j, 0);
      EXPECT_EQ(row[j], std::strtof(r.text[k], nullptr))
          << "family " << r.fam << " flavour " << r.fl << " channel " << r.ch << " E " << e;
      ++n;
    }
  }
  EXPECT_EQ(n, 38 * 6);
  // Through the routine: the muon pion channel 1 at 1 GeV.
  float s, s3;
  rstcrsm(1, 1.0f, s, s3);
  EXPECT_FLOAT_EQ(s, 0.457307f);
}

TEST(ResTables, FlavourRelationsAndThresholds) {
  for (int fam = 0; fam < 4; ++fam) {
    for (int ch : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17}) {
      if (ch % 10 > kNch[fam]) continue;
      const bool shared = is_nc(fam, ch) && !(fam == 1 && ch % 10 == 2);
      for (int j = 0; j < ngrid(fam); ++j) {
        const float mu = table_row(fam, 1, 0, ch)[j];
        EXPECT_GE(mu, 0.0f);
        if (shared) {
          EXPECT_EQ(table_row(fam, 0, 0, ch)[j], mu);
          EXPECT_EQ(table_row(fam, 2, 0, ch)[j], mu);
        }
        // Tau charged current (and eta 2, 12) zero at the low energies.
        const float lim = fam == 0 ? 3.5f : fam == 3 ? 3.0f : 4.75f;
        if (!shared && etbl(fam)[j] <= lim) {
          EXPECT_EQ(table_row(fam, 2, 0, ch)[j], 0.0f);
        }
      }
    }
  }
  // Electron-flavour pion channel 2 is made with the electron mass: far
  // above the muon table near threshold.
  EXPECT_GT(table_row(0, 0, 0, 2)[0], 5.0f * table_row(0, 1, 0, 2)[0]);
}

// Once a row exceeds the 1e-5 (1e-38 cm^2) the front ends' Fermi loop asks
// for, it stays above at every higher grid energy, and so between them: a
// channel the loop cannot open at its largest effective energy is closed
// at every lower one, which is what lets the front ends fail at once there.
TEST(ResTables, RowsStayAboveTheFrontEndCutOnceAbove) {
  for (int fam = 0; fam < 4; ++fam)
    for (int fl = 0; fl < 3; ++fl)
      for (int ch : {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17}) {
        if (ch % 10 > kNch[fam]) continue;
        const float* row = table_row(fam, fl, 0, ch);
        bool above = false;
        for (int j = 0; j < ngrid(fam); ++j) {
          const bool now = row[j] / 10.0f > 1e-5f;
          if (above) {
            EXPECT_TRUE(now) << "family " << fam << " flavour " << fl << " channel " << ch
                             << " at " << etbl(fam)[j] << " GeV";
          }
          above = above || now;
        }
        EXPECT_TRUE(above) << "family " << fam << " flavour " << fl << " channel " << ch;
      }
}

TEST(ResTables, LookupInterpolationAndClamping) {
  float s, s3;
  rstcrsm(1, 0.36f, s, s3);
  EXPECT_EQ(s, 0.0f);
  rstcrsetm(1, 0.35f, s, s3);
  EXPECT_EQ(s, 0.0f);
  rstcrsm(1, 1000.0f, s, s3);
  EXPECT_FLOAT_EQ(s, rs_tab_pion[1][0][0][23] / 10.0f);
  rstcrsm(1, 5000.0f, s, s3);
  EXPECT_FLOAT_EQ(s, rs_tab_pion[1][0][0][23] / 10.0f);
  EXPECT_FLOAT_EQ(s3, rs_tab_pion[1][1][0][23] / 10.0f);
  // Halfway between two grid energies: the mean.
  rstcrsm(1, 0.75f, s, s3);
  const float m = 0.5f * (rs_tab_pion[1][0][0][4] + rs_tab_pion[1][0][0][5]) / 10.0f;
  rstcrsm(1, 0.8125f, s, s3);
  EXPECT_NEAR(s, m, 1e-6f * m);
  rstcrsgm(12, 10.0f, s, s3);
  EXPECT_FLOAT_EQ(s, 0.000782531f);
  rstcrskm(13, 0.75f, s, s3);
  EXPECT_FLOAT_EQ(s, 3.49019e-08f);
  // Tau cut of the pion and photon routines, not of eta and kaon.
  float sm;
  rstcrst(4, 3.9f, s, s3);
  EXPECT_EQ(s, 0.0f);
  rstcrst(4, 4.0f, s, s3);
  rstcrsm(4, 4.0f, sm, s3);
  EXPECT_EQ(s, sm);
  EXPECT_GT(s, 0.0f);
  rstcrsgt(2, 3.5f, s, s3);
  EXPECT_EQ(s, 0.0f);
  rstcrsett(3, 1.0f, s, s3);
  rstcrsetm(3, 1.0f, sm, s3);
  EXPECT_EQ(s, sm);
  EXPECT_GT(s, 0.0f);
}

TEST(ResDispatch, EveryInteractionType) {
  struct Case {
    float (*f)(const float&, const int&, const int&);
    void (*t)(const int&, const float&, float&, float&);
    int nvalid;
    const int* conv;
  };
  const int pion[18] = {1, 2, 3, 11, 12, 13, 99, 99, 99, 99, 6, 4, 7, 5, 16, 14, 17, 15};
  const int meson[14] = {1, 11, 99, 99, 99, 99, 99, 99, 99, 99, 3, 2, 13, 12};
  const Case cases[] = {{rsspicrs, rstcrsm, 18, pion},
                        {rssetcrs, rstcrsetm, 14, meson},
                        {rsskcrs, rstcrskm, 14, meson},
                        {rssgcrs, rstcrsgm, 14, meson}};
  for (const auto& c : cases) {
    for (int it = 1; it <= c.nvalid; ++it) {
      const int ch = c.conv[it - 1];
      if (ch == 99) continue;
      const int ipar = ch > 10 ? -14 : 14;
      float s, s3;
      c.t(ch, 3.0f, s, s3);
      EXPECT_EQ(c.f(3.0f, ipar, it), s) << it;
      EXPECT_GT(s, 0.0f);
    }
  }
  // Photon mode -38 (type 13) reads channel 13, mode -39 (type 14) channel 12.
  float s13, s12, x;
  rstcrsgm(13, 2.0f, s13, x);
  rstcrsgm(12, 2.0f, s12, x);
  EXPECT_EQ(rssgcrs(2.0f, -14, 13), s13);
  EXPECT_EQ(rssgcrs(2.0f, -14, 14), s12);
  // The flavour picks the table routine.
  float se;
  rstcrs(1, 0.5f, se, x);
  EXPECT_EQ(rsspicrs(0.5f, 12, 1), se);
  rstcrst(11, 10.0f, se, x);
  EXPECT_EQ(rsspicrs(10.0f, -16, 4), se);
}

TEST(ResDispatch, MismatchAndInvalidType) {
  float r = 1.0f;
  const std::string out = capture_stdout([&] { r = rsspicrs(1.0f, -14, 1); });
  EXPECT_EQ(r, 0.0f);
  EXPECT_NE(out.find("Pi Interaction mode mismatch:IPAR="), std::string::npos);
  EXPECT_NE(out.find(":ITYPE="), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_NE(
      capture_stdout([&] { r = rssetcrs(1.0f, 14, 2); }).find("ETA Interaction mode mismatch"),
      std::string::npos);
  const std::string k = capture_stdout([&] { r = rsskcrs(1.0f, -14, 12); });
  EXPECT_EQ(k.rfind(" Interaction mode mismatch:IPAR=", 0), 0u);
  EXPECT_NE(capture_stdout([&] { r = rssgcrs(1.0f, 14, 13); }).find("Pi Interaction mode mismatch"),
            std::string::npos);
  struct Bad {
    float (*f)(const float&, const int&, const int&);
    const char* text;
    std::vector<int> types;
  };
  const Bad bads[] = {
      {rsspicrs, "RSSPICRS:*** Invalid ITYPE(Interaction Code):ITYPE=", {0, 7, 8, 9, 10, 19, -1}},
      {rssetcrs, "RSSETCRS:*** Invalid ITYPE(Interaction Code):ITYPE=", {0, 3, 10, 15}},
      {rsskcrs, "RSSKCRS:*** Invalid ITYPE(Interaction Code):ITYPE=", {3, 6, 15}},
      {rssgcrs, "RSSGCRS:*** Invalid ITYPE(Interaction Code):ITYPE=", {4, 9, 15}}};
  for (const auto& b : bads) {
    for (int it : b.types) {
      int status = -1;
      const std::string o = capture_stdout([&] { b.f(1.0f, 14, it); }, &status);
      EXPECT_EQ(status, 1) << b.text << it;
      EXPECT_NE(o.find(b.text), std::string::npos);
      EXPECT_NE(o.find(" ***"), std::string::npos);
    }
  }
}

// Our integral against independent check values of the plain integral, and
// table rows recomputed at reduced precision.
TEST(ResIntegrator, CheckValuesAndTableRows) {
  using namespace res_int;
  struct C {
    int fl, ch;
    float e;
    double v;
  };
  const C checks[] = {
      {1, 1, 1.0f, 4.6673}, {1, 11, 2.0f, 2.9363}, {0, 2, 0.5f, 0.22015}, {1, 4, 2.0f, 1.5291}};
  for (const auto& c : checks)
    EXPECT_NEAR(sigma(kPion, c.fl, c.ch, 0, c.e, 1e-3) / c.v, 1.0, 2e-3) << c.ch << " " << c.e;
  // Rows between reference energies: integral times a ratio close to 1 at
  // these energies.
  struct R {
    Family fam;
    int fl, ch;
    float e;
    double tol;
  };
  const R rows[] = {{kPion, 1, 2, 3.0f, 5e-3},
                    {kPion, 2, 1, 6.0f, 5e-3},
                    {kEta, 1, 3, 3.0f, 2e-2},
                    {kKaon, 1, 11, 3.0f, 3e-2},
                    {kPhoton, 1, 2, 3.0f, 1e-2}};
  for (const auto& r : rows) {
    const int j = grid_index(r.fam, r.e);
    const double t = table_row(r.fam, r.fl, 0, r.ch)[j];
    EXPECT_NEAR(sigma(r.fam, r.fl, r.ch, 0, r.e, 1e-3) / t, 1.0, r.tol) << r.fam << " " << r.ch;
  }
}

// Second method: a fixed product Gauss-Legendre rule in (W, x) with
// q^2 = q2b + x (q2f - q2b), against the adaptive integral.
TEST(ResIntegrator, SecondMethod) {
  using namespace res_int;
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kNw = 8, kNq = 24;
#else
  constexpr int kNw = 16, kNq = 48;
#endif
  // Gauss-Legendre nodes by Newton iteration.
  auto gl = [](int n, double* x, double* w) {
    for (int i = 0; i < n; ++i) {
      double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), pp = 0;
      for (int it = 0; it < 100; ++it) {
        double p1 = 1, p2 = 0;
        for (int j = 0; j < n; ++j) {
          const double p3 = p2;
          p2 = p1;
          p1 = ((2 * j + 1) * z * p2 - j * p3) / (j + 1);
        }
        pp = n * (z * p1 - p2) / (z * z - 1);
        const double dz = p1 / pp;
        z -= dz;
        if (std::fabs(dz) < 1e-15) break;
      }
      x[i] = z;
      w[i] = 2 / ((1 - z * z) * pp * pp);
    }
  };
  double xw[kNw], ww[kNw], xq[kNq], wq[kNq];
  gl(kNw, xw, ww);
  gl(kNq, xq, wq);
  struct P {
    Family fam;
    int fl, ch;
    float e;
  };
  for (const P& p : {P{kPion, 1, 1, 1.0f}, P{kPhoton, 1, 12, 3.0f}}) {
    const double m = lepton_mass(p.fam, p.fl, p.ch);
    const double whi = std::min(2.0, std::sqrt(1.88 * p.e + 0.8836) - m);
    const double edges[] = {kWlow[p.fam], 1.15, 1.2, 1.26, 1.35, 1.5, 1.7, whi};
    double sum = 0;
    for (int s = 0; s + 1 < 8; ++s) {
      const double a = edges[s], b = std::min(edges[s + 1], whi);
      if (!(b > a)) continue;
      for (int i = 0; i < kNw; ++i) {
        const double w = 0.5 * (a + b) + 0.5 * (b - a) * xw[i];
        double q2b, q2f;
        if (!q2_range(p.e, m, w, q2b, q2f)) continue;
        double in = 0;
        for (int k = 0; k < kNq; ++k) {
          const double q2 = q2b + 0.5 * (1 + xq[k]) * (q2f - q2b);
          in += 0.5 * wq[k] *
                dxsec(p.fam, p.fl, p.ch, 0, p.e, static_cast<float>(q2), static_cast<float>(w));
        }
        sum += 0.5 * (b - a) * ww[i] * in * (q2f - q2b);
      }
    }
    EXPECT_NEAR(sum / sigma(p.fam, p.fl, p.ch, 0, p.e, 1e-4), 1.0, 5e-3) << p.fam;
  }
}
