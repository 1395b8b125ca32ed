// Deep-inelastic differential cross section, structure functions, density
// entry and R parametrisation; total cross sections against measured
// values.
#include <gtest/gtest.h>

#include <cmath>

#include "core/dis/disxsec.h"
#include "core/base/records.h"
#include "core/dis/grvpdf.h"
#include "deps/cern/pdflib.h"
#include "tests/support/support.h"
#include "tools/apicrs_integral.h"

namespace {

class DisTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = veskdis;
    veskdis = {12, 0};
    w50516.first = 0;
  }
  void TearDown() override { veskdis = saved_; }
  VeskdisRecord saved_{};
};

} // namespace

TEST_F(DisTest, FnrworldValue) {
  const double want =
      static_cast<double>(0.0635f) * 7.0 / std::log(1.0 / static_cast<double>(0.04f)) +
      static_cast<double>(0.5747f) -
      static_cast<double>(0.3534f) / (1.0 + static_cast<double>(0.09f));
  EXPECT_DOUBLE_EQ(fnrworld(0.0, 1.0), want);
  EXPECT_NEAR(fnrworld(0.0, 1.0), 0.0635 * 7 / std::log(25.0) + 0.5747 - 0.3534 / 1.09, 1e-6);
}

TEST_F(DisTest, QgdisgLimitsAndMessages) {
  double q2 = 0.5, g, u, d, ub, db, s, c, b, t;
  qgdisg(0.1, q2, g, u, d, ub, db, s, c, b, t);
  EXPECT_EQ(q2, static_cast<double>(0.8f));
  double uv, dv, a[7];
  grv98_lo(0.1, std::sqrt(q2), uv, dv, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  EXPECT_EQ(u, a[0] + uv);
  EXPECT_EQ(d, a[1] + dv);
  EXPECT_EQ(g, a[6]);
  q2 = 2e7;
  qgdisg(0.1, q2, g, u, d, ub, db, s, c, b, t);
  EXPECT_EQ(q2, 1e6);
  // With the Bodek-Yang correction there is no lower limit.
  veskdis.nebodek = 1;
  q2 = 0.01;
  qgdisg(0.1, q2, g, u, d, ub, db, s, c, b, t);
  EXPECT_EQ(q2, 0.01);
  // GRV94 LO through the density entry: a warning on every call.
  veskdis = {5, 0};
  q2 = 10.0;
  const std::string out = capture_stdout([&] {
    qgdisg(0.1, q2, g, u, d, ub, db, s, c, b, t);
    qgdisg(0.1, q2, g, u, d, ub, db, s, c, b, t);
  });
  EXPECT_EQ(out, "You had better use GRV94 or GRV98 ...\nYou had better use GRV94 or GRV98 ...\n");
  grv94lo(0.1, std::sqrt(10.0), uv, dv, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
  EXPECT_EQ(u, a[0] + uv);
  veskdis = {9, 0};
  const std::string bad = capture_stdout([&] { qgdisg(0.1, q2, g, u, d, ub, db, s, c, b, t); });
  EXPECT_NE(bad.find("%QGDISG-E: unknown IFQG!"), std::string::npos) << bad;
  EXPECT_NE(bad.find("35"), std::string::npos) << bad;
  EXPECT_EQ(g, 0.0);
}

TEST_F(DisTest, StructureFunctionsIsospin) {
  for (int bodek : {0, 1}) {
    veskdis.nebodek = bodek;
    const double e = 5.0, x = 0.2, y = 0.4;
    double f2p, xf3p, f2n, xf3n, ub, db;
    double q2 = 2 * 0.93827231 * x * y * e, g, u, d, ubp, dbp, s, c, b, t;
    qgdisg(x, q2, g, u, d, ubp, dbp, s, c, b, t);
    structg(14, 2212, e, x, y, f2p, xf3p, ub, db);
    EXPECT_DOUBLE_EQ(f2p, 2 * (d + s + b + ubp + c + t));
    EXPECT_DOUBLE_EQ(xf3p, 2 * (d + s + b - ubp - c - t));
    EXPECT_EQ(ub, ubp);
    EXPECT_EQ(db, dbp);
    structg(-14, 2212, e, x, y, f2p, xf3p, ub, db);
    EXPECT_DOUBLE_EQ(f2p, 2 * (u + c + t + dbp + s + b));
    q2 = 2 * 0.93956563 * x * y * e;
    qgdisg(x, q2, g, u, d, ubp, dbp, s, c, b, t);
    structg(14, 2112, e, x, y, f2n, xf3n, ub, db);
    EXPECT_DOUBLE_EQ(f2n, 2 * (u + s + b + dbp + c + t));
    EXPECT_DOUBLE_EQ(xf3n, 2 * (u + s + b - dbp - c - t));
    structg(-14, 2112, e, x, y, f2n, xf3n, ub, db);
    EXPECT_DOUBLE_EQ(f2n, 2 * (d + c + t + ubp + s + b));
    structg(14, 2214, e, x, y, f2n, xf3n, ub, db);
    EXPECT_EQ(f2n, 0.0);
  }
}

TEST_F(DisTest, DndxdyMasslessFormAndLimits) {
  const double m = 0.93827231, cnst = 1.5820918371636958;
  const double e = 3.0, x = 0.3, y = 0.5;
  double f2, xf3, ub, db;
  structg(14, 2212, e, x, y, f2, xf3, ub, db);
  const double q2 = 2 * m * e * y * x;
  const double corw = std::pow(6432.04 / (q2 + 6432.04), 2);
  const double a = (1 - y + y * y / 2 - m * x * y / (2 * e)) * f2;
  const double b = (1 - y / 2) * y * xf3;
  EXPECT_NEAR(dndxdy(14, 2212, 0, e, x, y) / (cnst * e * (a + b) * corw), 1.0, 1e-14);
  structg(-14, 2212, e, x, y, f2, xf3, ub, db);
  const double ab = (1 - y + y * y / 2 - m * x * y / (2 * e)) * f2;
  const double bb = (1 - y / 2) * y * xf3;
  EXPECT_NEAR(dndxdy(-14, 2212, 0, e, x, y) / (cnst * e * (ab - bb) * corw), 1.0, 1e-14);
  // Charged current of the electron flavour is close to the massless form.
  EXPECT_NEAR(dndxdy(12, 2212, 1, e, x, y) / dndxdy(12, 2212, 0, e, x, y), 1.0, 1e-5);
  // y above 1 - m/E, unknown codes, unphysical x.
  EXPECT_EQ(dndxdy(12, 2212, 1, 1.0, 0.0001, 0.9995), 0.0);
  EXPECT_GT(dndxdy(12, 2212, 1, 1.0, 5e-4, 0.999), 0.0);
  EXPECT_EQ(dndxdy(16, 2212, 1, 1.5, 0.1, 0.5), 0.0); // below the tau threshold
  EXPECT_EQ(dndxdy(18, 2212, 1, 3.0, 0.3, 0.5), 0.0);
  EXPECT_EQ(dndxdy(18, 2212, 0, 3.0, 0.3, 0.5), 0.0);
  EXPECT_EQ(dndxdy(14, 2224, 1, 3.0, 0.3, 0.5), 0.0);
  EXPECT_EQ(dndxdy(14, 2212, 1, 3.0, 0.99, 0.1), 0.0);
  // Bodek-Yang: the low-Q^2 form of R meets the other at Q^2 = 0.35 to
  // 4e-5, so the differential is continuous there.
  veskdis.nebodek = 1;
  const double xs = 0.1, e2 = 5.0;
  const double ys = 0.35 / (2 * m * e2 * xs);
  const double lo = dndxdy(14, 2212, 1, e2, xs, ys * (1 - 1e-9));
  const double hi = dndxdy(14, 2212, 1, e2, xs, ys * (1 + 1e-9));
  EXPECT_NEAR(lo / hi, 1.0, 1e-3);
  // Q^2 = 0 (x = 0) is finite and non-negative.
  const double z = dndxdy(14, 2212, 0, 2.0, 0.0, 0.5);
  EXPECT_TRUE(std::isfinite(z));
  EXPECT_GE(z, 0.0);
  veskdis.nebodek = 3;
  EXPECT_EQ(dndxdy(14, 2212, 1, 3.0, 0.3, 0.5), 0.0);
}

TEST_F(DisTest, TotalCrossSectionsAgainstMeasurements) {
  // Isoscalar charged-current sigma/E at 100 GeV (10^-38 cm^2/GeV), all W
  // above the nucleon: measured 0.677 (nu) and 0.334 (nubar) within a few
  // per cent; leading-order densities without radiative corrections land
  // within about 5 %.
  for (int pdf : {12, 7}) {
    veskdis = {pdf, 0};
    auto iso = [](int ipar, double e) {
      return 0.5 *
             (apicrs_int::sigma_w(ipar, 2212, e, 1.08, 0.0, 1e-4) +
              apicrs_int::sigma_w(ipar, 2112, e, 1.08, 0.0, 1e-4)) /
             e;
    };
    EXPECT_NEAR(iso(14, 100.0), 0.677, 0.05) << pdf;
    EXPECT_NEAR(iso(-14, 100.0), 0.334, 0.03) << pdf;
  }
}

namespace {

// Bodek-Yang corrected GRV94 DIS densities of the proton, built from the
// plain set: x_w = x (Q^2 + B) / (Q^2 + A x), A = 1.735, B = 0.624 GeV^2;
// quarks scaled by K = Q^2 / (Q^2 + C), C = 0.188 GeV^2; d/u of the valence
// quarks raised by delta(x) = 0.0549 x - 0.0161 + 0.355 x^2 - 0.193 x^3 at
// fixed u_v + d_v.
struct ByDens {
  double uv, dv, ub, db, s;
};

ByDens bodek_yang(double x, double q2) {
  const double xw = x * (q2 + 0.624) / (q2 + 1.735 * x);
  const double k = q2 / (q2 + 0.188);
  const double delta = 0.0549 * x - 0.0161 + 0.355 * x * x - 0.193 * x * x * x;
  const int saved = veskdis.nebodek;
  veskdis.nebodek = 0;
  double uv, dv, ub, db, s, c, b, t, g;
  grv94di(xw, std::sqrt(q2), uv, dv, ub, db, s, c, b, t, g);
  veskdis.nebodek = saved;
  const double du = dv / uv + delta, sum = uv + dv;
  const double u2 = sum / (1 + du);
  return {k * u2, k * (sum - u2), k * ub, k * db, k * s};
}

// R = sigma_L / sigma_T of Whitlow et al. (1990), Q^2 >= 0.35 GeV^2.
double r_whitlow(double x, double q2) {
  const double theta = 1 + 12 * q2 / (q2 + 1) * 0.125 * 0.125 / (0.125 * 0.125 + x * x);
  return 0.0635 / std::log(q2 / 0.04) * theta + 0.5747 / q2 - 0.3534 / (q2 * q2 + 0.09);
}

} // namespace

TEST_F(DisTest, BodekYangBranchAgainstIndependentEvaluation) {
  // Charged-current d(sigma)/dx dy with the muon mass (Albright-Jarlskog,
  // xF5 = F2/2, F4 = 0), 2xF1 = F2 (1 + 4 M^2 x^2 / Q^2) / (1 + R),
  // W propagator; F2 and xF3 from the Bodek-Yang densities above.
  veskdis.nepdf = 7;
  veskdis.nebodek = 1;
  const double gf = 1.1663787e-5, hc2 = 0.3893794e11, mw = 80.4, ml = 0.1056584;
  struct P {
    int ipar, ihad;
    double e, x, y;
  };
  for (const P& p :
       {P{14, 2212, 3, 0.2, 0.5}, P{14, 2212, 10, 0.4, 0.3}, P{14, 2112, 20, 0.05, 0.7},
        P{-14, 2212, 5, 0.3, 0.4}, P{-14, 2112, 30, 0.6, 0.2}}) {
    const double m = p.ihad == 2212 ? 0.93827231 : 0.93956563;
    const double q2 = 2 * m * p.e * p.x * p.y;
    ASSERT_GE(q2, 0.35);
    ByDens d = bodek_yang(p.x, q2);
    if (p.ihad == 2112) d = {d.dv, d.uv, d.db, d.ub, d.s}; // isospin
    const double u = d.uv + d.ub, dd = d.dv + d.db;
    const double q = p.ipar > 0 ? dd + d.s : u, qb = p.ipar > 0 ? d.ub : d.db + d.s;
    const double f2 = 2 * (q + qb), xf3 = 2 * (q - qb);
    const double x2f1 = f2 * (1 + 4 * m * m * p.x * p.x / q2) / (1 + r_whitlow(p.x, q2));
    const double e = p.e, x = p.x, y = p.y, l2 = ml * ml;
    const double a = (1 - y - m * x * y / (2 * e) - l2 / (4 * e * e)) * f2 +
                     (y * y / 2 + l2 * y / (4 * m * e * x)) * x2f1 - l2 / (2 * m * e * x) * f2;
    const double b = y * (1 - y / 2 - l2 / (4 * m * e * x)) * xf3;
    const double prop = std::pow(mw * mw / (mw * mw + q2), 2);
    const double want =
        gf * gf * m * e / std::acos(-1.0) * hc2 * prop * (p.ipar > 0 ? a + b : a - b);
    EXPECT_NEAR(dndxdy(p.ipar, p.ihad, 1, p.e, p.x, p.y) / want, 1.0, 2e-5)
        << p.ipar << " " << p.ihad << " E=" << p.e << " x=" << p.x << " y=" << p.y;
  }
}
