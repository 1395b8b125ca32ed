// Quasi-elastic cross sections on a free nucleon: Q^2 limits, thresholds,
// dsigma/dQ^2 against an independent Llewellyn Smith evaluation, the total
// against GSL's quadrature, and the neutral-current fractions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/qe/qe.h"
#include "core/base/records.h"
#include "tests/support/qe_reference.h"
#include "tests/support/support.h"

namespace {

TEST(QeXsec, Q2LimitsMatchCentreOfMassKinematics) {
  struct Case {
    int ipar;
    float e;
  };
  const Case cases[] = {{12, 0.05f}, {12, 1.0f},  {-12, 20.0f}, {14, 0.2f},  {14, 1.0f},
                        {-14, 5.0f}, {14, 60.0f}, {16, 3.6f},   {-16, 10.0f}};
  for (const Case& c : cases) {
    double lo, hi;
    ASSERT_TRUE(qe_ref::q2_range(c.e, qe_ref::lepton_mass(c.ipar), lo, hi));
    std::string out = capture_stdout([&] {
      EXPECT_NEAR(fnq2max(c.e, c.ipar), hi, 3e-6 * hi) << c.ipar << " " << c.e;
      const float qmin = fnq2min(c.e, c.ipar);
      EXPECT_GE(qmin, 0.0f);
      // The lower root suffers cancellation in single precision.
      EXPECT_NEAR(qmin, lo, 2e-7 * hi + 1e-3 * lo) << c.ipar << " " << c.e;
    });
    EXPECT_EQ(out, "");
  }
  // Muon flavour above threshold: a positive lower limit.
  EXPECT_GT(fnq2min(1.0f, 14), 1e-6f);
}

TEST(QeXsec, ThresholdsAndTheBelowThresholdMessages) {
  EXPECT_EQ(fnelscrs(0.112f, 14), 0.0f);
  EXPECT_EQ(fnelscrs(0.112f, -14), 0.0f);
  EXPECT_EQ(fnelscrs(3.48109f, 16), 0.0f);
  EXPECT_EQ(fnelscrs(3.48109f, -16), 0.0f);
  const float just_above = fnelscrs(0.113f, 14);
  EXPECT_GT(just_above, 0.0f);
  EXPECT_LT(just_above, 0.05f);
  EXPECT_GT(fnelscrs(3.49f, 16), 0.0f);

  // At the threshold m + m^2/(2M) the two limits meet; below it both
  // routines report and return 0.
  const float m = 0.1057f;
  const float thr = m + m * m / (2.0f * 0.938f);
  EXPECT_NEAR(fnq2max(thr * 1.00001f, 14), fnq2min(thr * 1.00001f, 14), 2e-4f);
  int st;
  std::string out = capture_stdout(
      [&] {
        EXPECT_EQ(fnq2max(0.99f * thr, 14), 0.0f);
        EXPECT_EQ(fnq2min(0.99f * thr, 14), 0.0f);
      },
      &st);
  EXPECT_EQ(st, -1);
  EXPECT_NE(out.find(" TESTV< 0 IN Q2MAX ********"), std::string::npos) << out;
  EXPECT_NE(out.find(" TESTV< 0 IN Q2MIN ********"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
}

TEST(QeXsec, DifferentialEvaluatedOnTheLimitsAndZeroOutside) {
  for (int ipar : {12, 14, -14, 16}) {
    const float e = std::abs(ipar) == 16 ? 6.0f : 1.5f;
    const double lo = fnq2min(e, ipar), hi = fnq2max(e, ipar);
    EXPECT_GT(dnelsq2(e, ipar, hi), 0.0) << ipar;
    EXPECT_EQ(dnelsq2(e, ipar, std::nextafter(hi, 1e9)), 0.0) << ipar;
    if (lo > 0.0) {
      EXPECT_GT(dnelsq2(e, ipar, lo), 0.0) << ipar;
      EXPECT_EQ(dnelsq2(e, ipar, std::nextafter(lo, -1.0)), 0.0) << ipar;
    }
  }
}

TEST(QeXsec, DifferentialMatchesIndependentLlewellynSmith) {
  for (int ipar : {12, -12, 14, -14, 16, -16}) {
    for (double e : {0.3, 1.0, 4.0, 25.0}) {
      if (std::abs(ipar) == 16 && e < 4.0) continue;
      double lo, hi;
      ASSERT_TRUE(qe_ref::q2_range(e, qe_ref::lepton_mass(ipar), lo, hi));
      for (double x : {0.01, 0.1, 0.3, 0.6, 0.9}) {
        const double q2 = lo + x * (hi - lo);
        const double want = qe_ref::dsigma(static_cast<float>(e), ipar, q2);
        EXPECT_NEAR(dnelsq2(static_cast<float>(e), ipar, q2), want, 1e-6 * std::fabs(want))
            << ipar << " " << e << " " << q2;
      }
    }
  }
}

TEST(QeXsec, NeutrinoMinusAntineutrinoIsTheInterferenceTerm) {
  const double e = 2.0, q2 = 0.4, m = 0.000511;
  const qe_ref::Terms t = qe_ref::terms(q2, m, 1.21);
  const double su = 4.0 * qe_ref::kM * e - q2 - m * m;
  const double want = -2.0 * t.b * su / (qe_ref::kM * qe_ref::kM) * 0.176 / (e * e);
  const double diff = dnelsq2(e, 12, q2) - dnelsq2(e, -12, q2);
  EXPECT_GT(diff, 0.0);
  EXPECT_NEAR(diff, want, 1e-6 * want);
}

TEST(QeXsec, TotalMatchesGslQuadrature) {
  struct Case {
    int ipar;
    float e;
  };
  const Case cases[] = {{12, 0.1f},  {12, 0.5f}, {12, 1.0f},  {12, 20.0f}, {-12, 0.3f}, {-12, 5.0f},
                        {14, 0.2f},  {14, 1.0f}, {14, 3.0f},  {14, 10.0f}, {-14, 0.5f}, {-14, 2.0f},
                        {-14, 20.f}, {16, 4.0f}, {16, 10.0f}, {-16, 6.0f}, {-16, 50.f}};
  for (const Case& c : cases) {
    // Same (single-precision) limits: the quadrature alone is compared.
    const double lo = std::max(0.0f, fnq2min(c.e, c.ipar)), hi = fnq2max(c.e, c.ipar);
    const double same = qe_ref::integrate(c.e, c.ipar, lo, hi);
    const float got = fnelscrs(c.e, c.ipar);
    EXPECT_NEAR(got, same, 1e-6 * same) << c.ipar << " " << c.e;
    // Exact limits: the rounding of the lower limit costs a few 1e-6 for tau.
    const double exact = qe_ref::sigma(c.e, c.ipar);
    EXPECT_NEAR(got, exact, 1e-5 * exact) << c.ipar << " " << c.e;
  }
  // The axial mass matters at the percent level: a dipole with 1.0 GeV
  // would be 10 % lower at 1 GeV.
  const double ma10 = qe_ref::sigma(1.0, 14, 1.0);
  EXPECT_LT(ma10, 0.93 * fnelscrs(1.0f, 14));
}

TEST(QeXsec, NormalisationIsTheFermiConstantTerm) {
  // GF^2 cos^2(thetaC) M^2 / (8 pi) with (hbar c)^2 = 0.389379e-27 cm^2 GeV^2.
  const double gf = 1.1663787e-5, cosc = 0.97420, m = 0.938;
  const double norm = gf * gf * cosc * cosc * m * m / (8.0 * M_PI) * 0.389379e-27 / 1e-38;
  // The routine's cross sections carry that factor: a missing cos^2(thetaC)
  // or a wrong unit would be off by 5 % or more.
  for (float e : {0.5f, 1.0f, 3.0f}) {
    for (int ipar : {14, -14, 12}) {
      const double want = qe_ref::sigma(e, ipar) * norm / 0.176;
      EXPECT_NEAR(fnelscrs(e, ipar), want, 2e-4 * want) << ipar << " " << e;
    }
  }
}

TEST(QeXsec, IntegrandReadsTheEnergyAndFlavourOfTheRecord) {
  fnelscrs(2.5f, -14);
  EXPECT_EQ(neint3.e, 2.5);
  EXPECT_EQ(neint3.ipar, -14);
  EXPECT_EQ(dnela(0.3), dnelsq2(2.5, -14, 0.3));
}

TEST(QeXsec, NeutralCurrentFractions) {
  const float e = 1.3f;
  const float se = fnelscrs(e, 12), sb = fnelscrs(e, -12);
  for (int ipar : {12, 14, 16}) {
    EXPECT_FLOAT_EQ(fnelscrn(e, ipar, 2212), 0.153f * se);
    EXPECT_FLOAT_EQ(fnelscrn(e, ipar, 2112), 1.5f * fnelscrn(e, ipar, 2212));
    EXPECT_NEAR(fnelscrn(e, ipar, 2112), 0.2295f * se, 1e-6f);
  }
  for (int ipar : {-12, -14, -16}) {
    EXPECT_FLOAT_EQ(fnelscrn(e, ipar, 2212), 0.218f * sb);
    EXPECT_FLOAT_EQ(fnelscrn(e, ipar, 2112), 0.218f * sb);
  }
  int st;
  std::string out = capture_stdout([&] { EXPECT_EQ(fnelscrn(e, 14, 2213), 0.0f); }, &st);
  EXPECT_NE(out.find(" FNELSCRN : INPUT NUCLEON ERROR : "), std::string::npos);
  EXPECT_NE(out.find("2213"), std::string::npos);
  out = capture_stdout([&] { EXPECT_EQ(fnelscrn(e, 13, 2112), 0.0f); }, &st);
  EXPECT_NE(out.find(" FNELSCRN : INPUT PARTICLE ERROR : "), std::string::npos);
  // The bound version refuses the same inputs silently (no table needed).
  out = capture_stdout([&] {
    EXPECT_EQ(fnelspan(e, 14, 2213), 0.0f);
    EXPECT_EQ(fnelspan(e, 13, 2112), 0.0f);
  });
  EXPECT_EQ(out, "");
}

} // namespace
