// Parton densities: GRV94 (LO, NLO, DIS) and GRV98 LO against published
// reference values, sum rules, the Bodek-Yang modification, the
// interpolation, and the PDFSET/STRUCTM layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/records.h"
#include "core/dis/grvpdf.h"
#include "deps/cern/pdflib.h"
#include "tests/support/support.h"

namespace {

using PdfFn = void (*)(double, double, double&, double&, double&, double&, double&, double&,
                       double&, double&, double&);

// One slot per density, in the order every density routine here writes its nine outputs: valence u
// and d, u and d sea, strange, charm, bottom, top, gluon. eval binds these by position, so the
// field order must follow the argument order.
struct Dens {
  double upv, dnv, usea, dsea, str, chm, bot, top, gl;
};

// The routines take the scale as Q, not Q^2, so eval passes sqrt(q2): Q^2 = 10 reaches the routine
// as about 3.1623. The record is zeroed first, so any slot the routine does not write reads 0.
Dens eval(PdfFn f, double x, double q2) {
  Dens d{};
  f(x, std::sqrt(q2), d.upv, d.dnv, d.usea, d.dsea, d.str, d.chm, d.bot, d.top, d.gl);
  return d;
}

// Compares the ratio got/want with 1 rather than the difference, so one tolerance serves values
// from 1e-9 to 1e4. A zero reference cannot be divided by, so it demands an exact zero instead.
// With tol 2e-5, want 0.1 accepts got from 0.099998 to 0.100002.
void expect_rel(double got, double want, double tol, const std::string& what) {
  if (want == 0.0) {
    EXPECT_EQ(got, 0.0) << what;
  } else {
    EXPECT_NEAR(got / want, 1.0, tol) << what << ": got " << got << " want " << want;
  }
}

// Only six columns are stored, because check_rows requires charm, bottom and top to be exactly
// zero for every row.
struct RefRow {
  double x, q2, v[6]; // UPV DNV USEA DSEA STR GL
};

// A failure names the routine, the point and the column index k. k counts in the order of
// RefRow::v, so 0 is UPV and 5 is GL.
void check_rows(PdfFn f, const std::vector<RefRow>& rows, double tol, const char* name) {
  for (const RefRow& r : rows) {
    const Dens d = eval(f, r.x, r.q2);
    const double got[6] = {d.upv, d.dnv, d.usea, d.dsea, d.str, d.gl};
    for (int k = 0; k < 6; ++k)
      expect_rel(got[k], r.v[k], tol,
                 std::string(name) + " x=" + std::to_string(r.x) + " Q2=" + std::to_string(r.q2) +
                     " column " + std::to_string(k));
    // Called directly, the light-parton routines leave the heavy-flavour slots at zero. Heavy
    // quarks appear only through structm, as StructmHeavyQuarksOfTheGrv94Sets checks.
    EXPECT_EQ(d.chm, 0.0);
    EXPECT_EQ(d.bot, 0.0);
    EXPECT_EQ(d.top, 0.0);
  }
}

// Every fixture test starts from the plain parametrisations with the banner off: nebodek 0 and
// w50516.first 0. Only veskdis is restored afterwards. A test that sets w50516.first must clear it
// itself, or the next routine call prints a banner.
class PdfTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = veskdis;
    veskdis.nebodek = 0;
    w50516.first = 0;
  }
  // Restores nebodek, with the rest of veskdis, after tests that switch Bodek-Yang on. The order
  // in which tests run then cannot change results.
  void TearDown() override { veskdis = saved_; }
  VeskdisRecord saved_{};
};

} // namespace

// The last row of each set, at Q^2 = 0.2, lies below the freezing scale. Its strange column is
// 0.0, which expect_rel turns into a demand for an exact zero.
TEST_F(PdfTest, Grv94ReferenceValues) {
  // Values of the published parametrisations (evaluated in double
  // precision); single-precision evaluation agrees to a few 1e-6.
  check_rows(
      grv94di,
      {{0.001,
        10,
        {5.919289e-02, 4.077211e-02, 6.047908e-01, 6.122531e-01, 5.283796e-01, 1.270990e+01}},
       {0.01,
        2,
        {1.657584e-01, 9.576462e-02, 2.449699e-01, 2.625383e-01, 1.221164e-01, 3.290071e+00}},
       {0.1,
        10,
        {4.981581e-01, 2.453038e-01, 1.031672e-01, 1.504236e-01, 3.709624e-02, 1.369256e+00}},
       {0.3,
        100,
        {4.591772e-01, 1.499889e-01, 9.513961e-03, 2.282885e-02, 5.976732e-03, 2.169002e-01}},
       {0.6,
        1000,
        {7.279406e-02, 1.244055e-02, 4.485363e-05, 1.495096e-04, 6.484733e-05, 7.262282e-04}},
       {0.1, 0.2, {3.761493e-01, 2.127569e-01, 1.288951e-01, 1.758873e-01, 0.0, 4.878609e-01}}},
      2e-5, "GRV94DI");
  // The LO and NLO sets are checked at the same six points and the same 2e-5 relative tolerance,
  // so differences between the three sets show up point by point.
  check_rows(
      grv94lo,
      {{0.001,
        10,
        {5.896462e-02, 4.159628e-02, 5.534268e-01, 5.605332e-01, 4.582591e-01, 1.903869e+01}},
       {0.01,
        2,
        {1.628305e-01, 9.498498e-02, 2.311843e-01, 2.483197e-01, 8.615954e-02, 4.161381e+00}},
       {0.1,
        10,
        {4.982734e-01, 2.450866e-01, 1.075810e-01, 1.555717e-01, 3.792527e-02, 1.109355e+00}},
       {0.3,
        100,
        {4.549404e-01, 1.497186e-01, 1.078836e-02, 2.378618e-02, 8.211427e-03, 1.684722e-01}},
       {0.6,
        1000,
        {7.272710e-02, 1.252895e-02, 2.017519e-04, 3.122140e-04, 2.098534e-04, 3.254564e-03}},
       {0.1, 0.2, {4.149318e-01, 2.408309e-01, 1.174042e-01, 1.752841e-01, 0.0, 1.201133e-01}}},
      2e-5, "GRV94LO");
  check_rows(
      grv94ho,
      {{0.001,
        10,
        {5.270768e-02, 3.793516e-02, 6.217222e-01, 6.285897e-01, 5.431375e-01, 1.257647e+01}},
       {0.01,
        2,
        {1.514977e-01, 9.046803e-02, 2.562587e-01, 2.728799e-01, 1.300529e-01, 3.243636e+00}},
       {0.1,
        10,
        {5.338647e-01, 2.589826e-01, 1.087683e-01, 1.586296e-01, 4.379439e-02, 1.272491e+00}},
       {0.3,
        100,
        {4.573509e-01, 1.469034e-01, 9.643454e-03, 2.183075e-02, 6.413709e-03, 2.193931e-01}},
       {0.6,
        1000,
        {6.334647e-02, 1.059576e-02, 3.542099e-05, 1.157039e-04, 5.454165e-05, 4.655359e-03}},
       {0.1, 0.2, {4.623343e-01, 2.667160e-01, 1.131896e-01, 1.726037e-01, 0.0, 2.818887e-01}}},
      2e-5, "GRV94HO");
}

TEST_F(PdfTest, Grv94EdgesAndFreezing) {
  // Frozen below mu^2 = 0.34 GeV^2; x = 0 gives zeros.
  const Dens a = eval(grv94di, 0.2, 0.1), b = eval(grv94di, 0.2, 0.34);
  // This is exact equality, not a tolerance. Below the freezing scale the outputs at Q^2 = 0.1 and
  // 0.34 must be bit-identical.
  EXPECT_EQ(a.upv, b.upv);
  EXPECT_EQ(a.gl, b.gl);
  const Dens z = eval(grv94di, 0.0, 10.0);
  EXPECT_EQ(z.upv, 0.0);
  EXPECT_EQ(z.dnv, 0.0);
  EXPECT_EQ(z.usea, 0.0);
  EXPECT_EQ(z.str, 0.0);
  EXPECT_EQ(z.gl, 0.0);
  // Shape functions guard x <= 0.
  EXPECT_EQ(gr94fw(0.0f, 1.0f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), 0.0f);
  EXPECT_EQ(gr94fws(-1.0f, 1.0f, 1, 1, 1, 1, 1, 1, 1, 1), 0.0f);
}

// m indexes x and q indexes Q^2 in grv98lo_parton[m][q][k]. Node (0, 0) sits at x = 1e-9, Q^2 =
// 0.8, and node (66, 26) at x = 0.95, Q^2 = 1e6.
TEST_F(PdfTest, Grv98GridTellingValues) {
  // The 24 given values: stored grid values and what grv98_lo returns there.
  struct Node {
    int m, q;
    double x, q2;
    float v[6];
  };
  const Node nodes[] = {
      {0, 0, 1e-9, 0.8, {7.332e-5f, 4.5e-5f, 1.36e-5f, 1.198f, 0.5633f, 67.17f}},
      {39, 0, 0.03, 0.8, {0.2459f, 0.1422f, 0.01893f, 0.4244f, 0.02211f, 1.465f}},
      {43, 8, 0.1, 16.0, {0.4959f, 0.2494f, 0.04311f, 0.2489f, 0.03957f, 1.189f}},
      {66, 26, 0.95, 1e6, {9.779e-6f, 3.05e-7f, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Node& n : nodes) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(grv98lo_parton[n.m][n.q][k], n.v[k]) << n.x << " " << k;
    // At the node (x and Q^2 taken as the single-precision node values).
    const Dens d = eval(grv98_lo, static_cast<double>(static_cast<float>(n.x)),
                        static_cast<double>(static_cast<float>(n.q2)));
    // The grid stores d-bar minus u-bar and their sum in columns 2 and 3, so the returned sea
    // densities are combined the same way. At node (39, 0): usea = (0.4244 - 0.01893)/2 = 0.202735
    // and dsea = 0.221665, the values Grv98ReferenceValues expects at x = 0.03, Q^2 = 0.8.
    const double got[6] = {d.upv, d.dnv, d.dsea - d.usea, d.usea + d.dsea, d.str, d.gl};
    for (int k = 0; k < 6; ++k) {
      // A zero node, such as the sea at x = 0.95, is checked with an absolute bound. The
      // difference dsea - usea of two tiny values need not come out exactly zero.
      if (n.v[k] == 0.0f)
        EXPECT_NEAR(got[k], 0.0, 1e-12);
      else
        expect_rel(got[k], n.v[k], 1e-6, "grv98 node x=" + std::to_string(n.x));
    }
  }
}

// The tolerance of 2e-6 is ten times tighter than for GRV94. The last row, x = 5e-10 and Q^2 =
// 2e6, lies below the x = 1e-9 node and above the Q^2 = 1e6 node shown in Grv98GridTellingValues.
TEST_F(PdfTest, Grv98ReferenceValues) {
  // Plain GRV98 LO, including two points outside the grid (extrapolation).
  check_rows(
      grv98_lo,
      {{1e-3,
        10,
        {6.542000e-02, 3.937000e-02, 5.971505e-01, 6.038495e-01, 3.573000e-01, 1.638000e+01}},
       {1e-2,
        2,
        {1.600812e-01, 9.429876e-02, 2.928397e-01, 3.029219e-01, 6.668802e-02, 3.632060e+00}},
       {0.1,
        10,
        {4.948000e-01, 2.505000e-01, 1.032850e-01, 1.474150e-01, 3.743000e-02, 1.194000e+00}},
       {0.3,
        100,
        {4.414000e-01, 1.682000e-01, 1.477000e-02, 2.039000e-02, 8.291000e-03, 1.917000e-01}},
       {0.6,
        1000,
        {7.542001e-02, 1.654000e-02, 2.382401e-04, 2.454601e-04, 2.090001e-04, 4.212001e-03}},
       {0.03,
        0.8,
        {2.459000e-01, 1.422000e-01, 2.027350e-01, 2.216650e-01, 2.211000e-02, 1.465000e+00}},
       {0.1,
        0.5,
        {4.582899e-01, 2.478043e-01, 1.031088e-01, 1.549337e-01, 1.075772e-02, 8.214486e-01}},
       {5e-10,
        2e6,
        {1.213571e-04, 7.444539e-05, 9.769038e+02, 9.769038e+02, 9.760871e+02, 4.674205e+04}}},
      2e-6, "GRV98LO");
}

TEST_F(PdfTest, SumRules) {
  // Valence numbers (2 up, 1 down) and the momentum sum, integrated in ln x
  // by Simpson's rule; the tail below the smallest x is negligible for the
  // valence quarks, and the sea/gluon integrands vanish like x^0.x.
  struct Case {
    PdfFn f;
    double xmin, q2, momtol;
    const char* name;
  };
  const Case cases[] = {{grv98_lo, 1e-9, 10.0, 0.02, "GRV98LO"},
                        {grv98_lo, 1e-9, 1000.0, 0.02, "GRV98LO"},
                        {grv94di, 1e-7, 10.0, 0.02, "GRV94DI"},
                        {grv94di, 1e-7, 1000.0, 0.02, "GRV94DI"}};
  for (const Case& c : cases) {
    // Simpson's rule needs an even number of intervals. With xmin = 1e-9, h = 20.72/4000, about
    // 0.0052 in ln x.
    const int n = 4000;
    const double a = std::log(c.xmin), b = 0.0, h = (b - a) / n;
    double su = 0, sd = 0, sm = 0;
    for (int i = 0; i <= n; ++i) {
      // The last node is pulled from x = 1 to 0.999999, so every evaluation stays strictly inside
      // 0 < x < 1.
      const double x = std::exp(a + i * h) * (i == n ? 0.999999 : 1.0);
      // Simpson weights run 1, 4, 2, 4, ..., 2, 4, 1: odd nodes weigh 4 and even interior nodes
      // weigh 2.
      const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
      // With t = ln x, dx = x dt. The routines return x f(x), so the number integral of f dx is
      // the plain sum of returned values over t. The momentum integral of x f dx needs one more
      // factor x, added below.
      const Dens d = eval(c.f, x, c.q2);
      su += w * d.upv; // x u_v dx/x * ... in ln x: integrand x f(x)
      sd += w * d.dnv;
      // Each sea slot counts a quark and its antiquark, hence the factor 2. Charm, bottom and top
      // are left out; for these direct calls they are zero anyway.
      sm += w * x * (d.upv + d.dnv + 2 * (d.usea + d.dsea + d.str) + d.gl);
    }
    // Applies Simpson's factor h/3 to all three sums at once.
    su *= h / 3, sd *= h / 3, sm *= h / 3;
    // Expects two up valence quarks, one down valence quark and a total momentum fraction of 1,
    // each to within the tolerance.
    EXPECT_NEAR(su, 2.0, 0.02) << c.name << " Q2=" << c.q2;
    EXPECT_NEAR(sd, 1.0, 0.02) << c.name << " Q2=" << c.q2;
    EXPECT_NEAR(sm, 1.0, c.momtol) << c.name << " Q2=" << c.q2;
  }
}

TEST_F(PdfTest, BodekYang) {
  veskdis.nebodek = 1;
  // GRV94 at Q^2 = 0: every quark density vanishes, the gluon stays finite.
  Dens d = eval(grv94di, 0.3, 0.0);
  EXPECT_EQ(d.upv, 0.0);
  EXPECT_EQ(d.dnv, 0.0);
  EXPECT_EQ(d.usea, 0.0);
  EXPECT_EQ(d.dsea, 0.0);
  EXPECT_EQ(d.str, 0.0);
  EXPECT_TRUE(std::isfinite(d.gl) && d.gl > 0);
  // GRV98 at Q^2 = 0 is well defined: quarks 0, gluon finite.
  d = eval(grv98_lo, 0.3, 0.0);
  EXPECT_EQ(d.upv, 0.0);
  EXPECT_EQ(d.usea, 0.0);
  EXPECT_EQ(d.str, 0.0);
  EXPECT_TRUE(std::isfinite(d.gl) && d.gl > 0);
  // Just above Q^2 = 0 the form is continuous.
  const Dens e = eval(grv98_lo, 0.3, 1e-20);
  EXPECT_NEAR(e.gl, d.gl, 1e-9 * d.gl);

  // The valence sum is K times the plain sum at x_w, whatever delta is.
  for (double q2 : {0.3, 2.0, 20.0}) {
    const double x = 0.25;
    // x_w is rebuilt in float arithmetic, as the routine computes it. For x = 0.25 and Q^2 = 2:
    // x_w = 0.25 * 2.624 / (0.43375 + 2) = 0.26954, and K = 2/2.188 = 0.91408.
    const double xw94 = static_cast<float>(x) * (static_cast<float>(q2) + 0.624f) /
                        (1.735f * static_cast<float>(x) + static_cast<float>(q2));
    const double k94 = static_cast<float>(q2) / (static_cast<float>(q2) + 0.188f);
    // nebodek is toggled between the corrected call at x and the plain call at x_w. The fixture
    // restores it afterwards.
    veskdis.nebodek = 1;
    const Dens c = eval(grv94di, x, q2);
    veskdis.nebodek = 0;
    const Dens p = eval(grv94di, xw94, q2);
    EXPECT_NEAR((c.upv + c.dnv) / (k94 * (p.upv + p.dnv)), 1.0, 2e-5) << q2;
    // The gluon is moved to x_w but not scaled, so its ratio to the plain value at x_w is 1.
    EXPECT_NEAR(c.gl / p.gl, 1.0, 2e-5) << q2;
    // d/u ratio raised by delta
    const float xs = static_cast<float>(x);
    // At x = 0.25: delta = 0.013725 - 0.0161 + 0.0221875 - 0.0030156 = 0.0168, which is added to
    // the plain d_v/u_v ratio.
    const double delta = 0.0549f * xs - 0.0161f + 0.355f * xs * xs - 0.193f * xs * xs * xs;
    EXPECT_NEAR(c.dnv / c.upv, p.dnv / p.upv + delta, 1e-5) << q2;
  }
  // GRV98 below Q^2 = 0.8: grid read at 0.8, x_w and factors at the true Q^2.
  {
    // Below the lowest grid scale, the grid is read at Q^2 = 0.8 while x_w and both K factors use
    // the true Q^2 = 0.5. Here ksea = 0.5/0.88 = 0.568 and kval = (1 - 1/1.70423^4) * 0.931/1.044
    // = 0.881 * 0.892 = 0.786.
    const double x = 0.2, q2 = 0.5;
    const double tm = 1.8765446f * x;
    const double xw = x * (q2 + 0.223f) / (q2 / 2 * (1 + std::sqrt(1 + tm * tm / q2)) + 0.419f * x);
    const double r = 1 + q2 / 0.71f;
    const float kval =
        static_cast<float>((1 - 1 / (r * r * r * r)) * (q2 + 0.431f) / (q2 + 0.544f));
    const float ksea = static_cast<float>(q2 / (q2 + 0.38f));
    veskdis.nebodek = 1;
    const Dens c = eval(grv98_lo, x, q2);
    veskdis.nebodek = 0;
    // Passing the float 0.8 gives the plain call the very grid row the corrected call reads.
    const Dens p = eval(grv98_lo, xw, static_cast<double>(0.8f));
    EXPECT_NEAR((c.upv + c.dnv) / (kval * (p.upv + p.dnv)), 1.0, 1e-6);
    EXPECT_NEAR(c.str / (ksea * p.str), 1.0, 1e-6);
    EXPECT_NEAR((c.usea + c.dsea) / (ksea * (p.usea + p.dsea)), 1.0, 1e-6);
    // The gluon has the same x_w, the same grid row and no factor, so its ratio must be 1 to
    // 1e-12.
    EXPECT_NEAR(c.gl / p.gl, 1.0, 1e-12);
  }
}

TEST_F(PdfTest, BannerLinesFollowPrintFlag) {
  double v[9];
  // With the flag set, each call prints one banner naming the set and whether the correction is
  // on.
  w50516.first = 1;
  veskdis.nebodek = 1;
  std::string out = capture_stdout(
      [&] { grv98_lo(0.1, 2.0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]); });
  EXPECT_EQ(out, ">>>> GRV98LO with Bodek corr.\n");
  veskdis.nebodek = 0;
  // The flag is still 1 here, because the density routines called directly do not clear it.
  // structm does clear it, as PdfsetRuleAndStructm shows. So this second call prints too.
  out = capture_stdout(
      [&] { grv94di(0.1, 2.0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]); });
  EXPECT_EQ(out, ">>> GRV94DI original\n");
  w50516.first = 0;
  out = capture_stdout(
      [&] { grv94di(0.1, 2.0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]); });
  // With the flag at 0, nothing is printed.
  EXPECT_EQ(out, "");
  // Other nebodek values leave the outputs untouched.
  veskdis.nebodek = 2;
  // All nine outputs are set to -7 first, so any write by the call would show.
  for (double& a : v) a = -7;
  grv98_lo(0.1, 2.0, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  for (double a : v) EXPECT_EQ(a, -7);
}

// ent holds the node coordinates of all axes back to back, and na the node count per axis: here x
// nodes {0, 1, 3} and y nodes {0, 2}. tab lists the six values with x varying fastest: f(0,0)=1,
// f(1,0)=2, f(3,0)=6, f(0,2)=3, f(1,2)=5, f(3,2)=11.
TEST(Dbfint, WorkedExamples) {
  const double ent[] = {0, 1, 3, 0, 2};
  const int na[] = {3, 2};
  const double tab[] = {1, 2, 6, 3, 5, 11};
  struct P {
    double x, y, want;
  };
  // Interpolation is multilinear and extrapolates linearly from the edge cells. For (2, 1):
  // halfway from 2 to 6 gives 4 at y = 0, halfway from 5 to 11 gives 8 at y = 2, and halfway in y
  // gives 6. For (4, 3): 8 and 14 at y = 0 and 2, then 14 + 3 = 17.
  for (const P& p : {P{2, 1, 6}, P{1, 1, 3.5}, P{0.5, 0, 1.5}, P{3, 2, 11}, P{4, 3, 17},
                     P{-1, -1, -0.5}, P{1, 0.5, 2.75}, P{2.5, 2, 9.5}}) {
    const double a[] = {p.x, p.y};
    EXPECT_DOUBLE_EQ(dbfint(2, a, na, ent, tab), p.want) << p.x << "," << p.y;
  }
  // With one axis only the first three nodes and values are used. x = 5 continues the slope 2 of
  // the last cell, giving 6 + 4 = 10. x = -2 continues the slope 1 of the first cell, giving -1.
  const int na1[] = {3};
  double a1[] = {5};
  EXPECT_DOUBLE_EQ(dbfint(1, a1, na1, ent, tab), 10);
  a1[0] = -2;
  EXPECT_DOUBLE_EQ(dbfint(1, a1, na1, ent, tab), -1);
  // An axis with a single node contributes nothing: y = 7 is ignored against node 9. x = 0.5 then
  // gives 15, the midpoint of 10 and 20.
  const int na2[] = {2, 1};
  const double ent2[] = {0, 1, 9}, tab2[] = {10, 20}, a2[] = {0.5, 7};
  EXPECT_DOUBLE_EQ(dbfint(2, a2, na2, ent2, tab2), 15);
  // Dimension counts of 0 and 6 both return 0.
  EXPECT_EQ(dbfint(0, a2, na2, ent2, tab2), 0);
  EXPECT_EQ(dbfint(6, a2, na2, ent2, tab2), 0);
}

TEST_F(PdfTest, PdfsetRuleAndStructm) {
  const char* parm[] = {"NPTYPE", "NGROUP", "NSET", "TMAS"};
  struct C {
    int nset, bodek;
    double q2min;
  };
  // The Q2MIN rule gives 0.8 for set 12 and 0.4 for sets 5 and 7 with the correction off, and 0
  // with it on. Every call also sets MODE to 5000 + NSET and turns the print flag on.
  for (const C& c : {C{12, 0, 0.8}, C{7, 0, 0.4}, C{5, 0, 0.4}, C{12, 1, 0.0}, C{7, 1, 0.0}}) {
    veskdis.nebodek = c.bodek;
    const double val[] = {1, 5, static_cast<double>(c.nset), 160};
    pdfset(parm, val, 4);
    EXPECT_EQ(w50513.q2min, c.q2min) << c.nset << " " << c.bodek;
    EXPECT_EQ(w50511.mode, 5000 + c.nset);
    EXPECT_EQ(w50516.first, 1);
  }
  // PDFLIB's own limits with the rule off; an explicit Q2MIN always wins.
  pdfset_system_rule(false);
  veskdis.nebodek = 1;
  const double v12[] = {1, 5, 12, 160};
  // With the rule off, set 12 keeps 0.8 even though nebodek is 1.
  pdfset(parm, v12, 4);
  EXPECT_EQ(w50513.q2min, 0.8);
  pdfset_system_rule(true);
  // The name list ends with an empty name, counted in the length 3. MODE 5007 selects set 7, and
  // the explicit Q2MIN of 2.5 beats the rule, which is on again here.
  const char* parm2[] = {"MODE", "Q2MIN", ""};
  const double v2[] = {5007, 2.5, 0};
  pdfset(parm2, v2, 3);
  EXPECT_EQ(w50511.nset, 7);
  EXPECT_EQ(w50513.q2min, 2.5);

  // STRUCTM dispatches to the set, clips at 0 and clears the print flag.
  veskdis.nebodek = 0;
  // pdfset turns the print flag on, so the structm call below prints the banner once and leaves
  // the flag at 0. Its values equal the direct grv98_lo call bit for bit.
  pdfset(parm, v12, 4);
  Dens s{};
  std::string out = capture_stdout([&] {
    structm(0.1, std::sqrt(10.0), s.upv, s.dnv, s.usea, s.dsea, s.str, s.chm, s.bot, s.top, s.gl);
  });
  EXPECT_EQ(out, ">>>> GRV98LO original\n");
  EXPECT_EQ(w50516.first, 0);
  const Dens d = eval(grv98_lo, 0.1, 10.0);
  EXPECT_EQ(s.upv, d.upv);
  EXPECT_EQ(s.gl, d.gl);
  // GRV94 DIS at x = 0.5, Q^2 = 0.34 has a negative u-bar; STRUCTM gives 0.
  const double v7[] = {1, 5, 7, 160};
  pdfset(parm, v7, 4);
  // The flag is cleared by hand so this structm call prints nothing.
  w50516.first = 0;
  structm(0.5, std::sqrt(0.34), s.upv, s.dnv, s.usea, s.dsea, s.str, s.chm, s.bot, s.top, s.gl);
  EXPECT_EQ(s.usea, 0.0);
  EXPECT_LT(eval(grv94di, 0.5, 0.34).usea, 0.0);

  // A set without densities, or an unknown name, stops with status 1.
  int st = -1;
  const double v8[] = {1, 5, 8, 160};
  // Set 8 must stop the run with status 1, and its message must name NSET = 8 in the padded width
  // shown.
  out = capture_stdout([&] { pdfset(parm, v8, 4); }, &st);
  EXPECT_EQ(st, 1);
  EXPECT_NE(out.find("NSET =   8"), std::string::npos) << out;
  const char* bad[] = {"NOSUCH"};
  // A parameter name that pdfset does not know also stops the run with status 1.
  out = capture_stdout([&] { pdfset(bad, v8, 1); }, &st);
  EXPECT_EQ(st, 1);
}

namespace {

// GRV 1992 heavy quarks: x, Q^2, then x c and x b of the NLO (MS-bar) fit
// and x c and x b of the LO fit; exact double-precision evaluation of the
// published form, and PDFLIB's single-precision result at the same point.
struct HeavyRow {
  // exact and pdflib each hold, in order: HO charm, HO bottom, LO charm, LO bottom.
  double x, q2, exact[4], pdflib[4];
  bool near_threshold; // within 0.003 in s of a threshold
};

// The rows run from below the charm threshold (all zero), through charm only, to charm and bottom.
// The last two rows sit where the HO and LO thresholds differ, so one fit gives zero there and the
// other does not.
const HeavyRow kHeavyRows[] = {
    {0.1, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    {0.01, 0.3, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    {0.01, 2.2, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    {0.01,
     2.3,
     {1.658015145e-03, 0, 1.175421903e-03, 0},
     {1.65800436e-03, 0, 1.17541733e-03, 0},
     false},
    {0.001,
     2.5,
     {1.944403676e-02, 0, 1.511546302e-02, 0},
     {1.94439944e-02, 0, 1.51154762e-02, 0},
     false},
    {0.0001,
     4,
     {2.241724325e-01, 0, 2.066084448e-01, 0},
     {2.24172175e-01, 0, 2.06608251e-01, 0},
     false},
    {0.001,
     10,
     {2.530117049e-01, 0, 2.317801933e-01, 0},
     {2.53011674e-01, 0, 2.31780022e-01, 0},
     false},
    {0.01,
     16,
     {1.062066438e-01, 0, 9.603078555e-02, 0},
     {1.06206648e-01, 0, 9.60307717e-02, 0},
     false},
    {0.1,
     20,
     {1.791509196e-02, 0, 1.853693201e-02, 0},
     {1.79150794e-02, 0, 1.85369234e-02, 0},
     false},
    {0.01,
     20.5,
     {1.169527567e-01, 5.894812171e-04, 1.066384021e-01, 6.007461233e-04},
     {1.16952807e-01, 5.89479750e-04, 1.06638454e-01, 6.00778032e-04},
     true},
    {1e-05,
     25,
     {2.040374870e+00, 2.061070033e-01, 2.452402399e+00, 2.646600239e-01},
     {2.04037476e+00, 2.06106946e-01, 2.45240211e+00, 2.64659792e-01},
     false},
    {0.001,
     100,
     {5.985105121e-01, 2.440712689e-01, 5.952028595e-01, 2.687159675e-01},
     {5.98510683e-01, 2.44071201e-01, 5.95203161e-01, 2.68715948e-01},
     false},
    {0.05,
     100,
     {5.219933608e-02, 1.895291016e-02, 5.117985007e-02, 1.909524253e-02},
     {5.21993376e-02, 1.89529061e-02, 5.11798784e-02, 1.90952402e-02},
     false},
    {0.2,
     100,
     {7.405676990e-03, 2.357509365e-03, 8.799501533e-03, 2.767396176e-03},
     {7.40567921e-03, 2.35750922e-03, 8.79950542e-03, 2.76739639e-03},
     false},
    {0.9,
     100,
     {2.441751630e-09, 4.743252474e-09, 3.745164190e-08, 8.965256894e-09},
     {2.44175658e-09, 4.74325912e-09, 3.74516951e-08, 8.96527030e-09},
     false},
    {0.5,
     400,
     {1.774962774e-04, 8.816547181e-05, 3.580851191e-04, 1.292557837e-04},
     {1.77496229e-04, 8.81654560e-05, 3.58085032e-04, 1.29255815e-04},
     false},
    {0.01,
     1000,
     {2.426634779e-01, 1.444630213e-01, 2.352502915e-01, 1.461117222e-01},
     {2.42663458e-01, 1.44463033e-01, 2.35250220e-01, 1.46111667e-01},
     false},
    {0.3,
     10000,
     {2.457907730e-03, 1.351607512e-03, 3.177387272e-03, 1.630387644e-03},
     {2.45790882e-03, 1.35160750e-03, 3.17738717e-03, 1.63038785e-03},
     false},
    {0.7,
     10000,
     {2.647505767e-06, 2.621042987e-06, 9.355999066e-06, 3.726573775e-06},
     {2.64750906e-06, 2.62104413e-06, 9.35600474e-06, 3.72657587e-06},
     false},
    {0.0001,
     100000,
     {4.254020114e+00, 3.540775479e+00, 5.175924588e+00, 4.477873844e+00},
     {4.25402069e+00, 3.54077578e+00, 5.17592430e+00, 4.47787285e+00},
     false},
    {0.05,
     1e+06,
     {8.510230224e-02, 6.203440426e-02, 8.308582092e-02, 6.002941288e-02},
     {8.51023048e-02, 6.20344132e-02, 8.30858350e-02, 6.00294098e-02},
     false},
    {1e-05,
     1e+08,
     {1.812829402e+01, 1.793303798e+01, 2.719250616e+01, 2.632634446e+01},
     {1.81282997e+01, 1.79330330e+01, 2.71924934e+01, 2.63263283e+01},
     false},
    {0.001, 2.2475, {9.235976565e-05, 0, 0, 0}, {9.23264597e-05, 0, 0, 0}, true},
    {0.01,
     20.25,
     {1.164313193e-01, 0, 1.061214025e-01, 1.225661568e-05},
     {1.16431318e-01, 0, 1.06121391e-01, 1.22834444e-05},
     true},
};

} // namespace

TEST(Grv92Heavy, ReferenceValues) {
  // Single precision as PDFLIB: within 7e-6 of the exact form away from the
  // thresholds, and equal to PDFLIB's own values to 1e-6; zero exactly below
  // each threshold (HO and LO thresholds differ, rows 23 and 24).
  for (const HeavyRow& r : kHeavyRows) {
    double got[4], top[2];
    // Both routines take Q and write charm, bottom and top. Top must stay exactly 0.
    grvho_heavy(r.x, std::sqrt(r.q2), got[0], got[1], top[0]);
    grvlo_heavy(r.x, std::sqrt(r.q2), got[2], got[3], top[1]);
    EXPECT_EQ(top[0], 0.0);
    EXPECT_EQ(top[1], 0.0);
    for (int k = 0; k < 4; ++k) {
      const std::string what = "x=" + std::to_string(r.x) + " Q2=" + std::to_string(r.q2) +
                               " column " + std::to_string(k);
      // A zero reference means the point is below that fit's threshold, where the routine must
      // return an exact 0 rather than a small value.
      if (r.exact[k] == 0.0) {
        EXPECT_EQ(got[k], 0.0) << what;
        continue;
      }
      // ASSERT_GT ends the whole test, not just this row, at the first value that is not positive.
      ASSERT_GT(got[k], 0.0) << what;
      if (r.near_threshold) {
        // Rounding of s near s_h: only loosely comparable.
        expect_rel(got[k], r.pdflib[k], 1e-3, what);
        expect_rel(got[k], r.exact[k], 5e-3, what);
      } else {
        expect_rel(got[k], r.exact[k], 7e-6, what);
        expect_rel(got[k], r.pdflib[k], 1e-6, what);
      }
    }
  }
}

TEST_F(PdfTest, StructmHeavyQuarksOfTheGrv94Sets) {
  const char* parm[] = {"NPTYPE", "NGROUP", "NSET", "XMAX"};
  // run selects a set with XMAX 0.99999 and clears the banner flag that pdfset turns on. It
  // returns what structm gives at one point.
  auto run = [&](int nset, double x, double q2) {
    const double val[] = {1, 5, static_cast<double>(nset), 0.99999};
    pdfset(parm, val, 4);
    w50516.first = 0;
    Dens s{};
    structm(x, std::sqrt(q2), s.upv, s.dnv, s.usea, s.dsea, s.str, s.chm, s.bot, s.top, s.gl);
    return s;
  };
  // Below XMIN there is no clamp: x = 1e-7, Q^2 = 100.
  struct C {
    int nset;
    double chm, bot;
  };
  // Sets 6 and 7 give the same charm and bottom, while set 5 differs. At x = 0.05, Q^2 = 100
  // below, set 7 matches the HO row of kHeavyRows and set 5 matches the LO row.
  for (const C& c : {C{5, 2.177967716e+01, 1.228025504e+01}, C{6, 1.242162571e+01, 7.629653757},
                     C{7, 1.242162571e+01, 7.629653757}}) {
    const Dens s = run(c.nset, 1e-7, 100);
    expect_rel(s.chm, c.chm, 2e-5, "set " + std::to_string(c.nset) + " c");
    expect_rel(s.bot, c.bot, 2e-5, "set " + std::to_string(c.nset) + " b");
    EXPECT_EQ(s.top, 0.0);
    // Light partons unchanged by the heavy ones.
    EXPECT_GT(s.upv, 0.0);
  }
  // Set 7 gets the MS-bar heavy quarks whatever the Bodek-Yang switch.
  veskdis.nebodek = 1;
  const Dens b7 = run(7, 0.05, 100);
  veskdis.nebodek = 0;
  const Dens p7 = run(7, 0.05, 100), s6 = run(6, 0.05, 100), s5 = run(5, 0.05, 100);
  expect_rel(p7.chm, 5.219933608e-02, 7e-6, "set 7 c");
  expect_rel(p7.bot, 1.895291016e-02, 7e-6, "set 7 b");
  // Exact equality: the correction switch changes nothing in set 7's heavy quarks, and set 6 gets
  // the same ones.
  EXPECT_EQ(b7.chm, p7.chm);
  EXPECT_EQ(b7.bot, p7.bot);
  EXPECT_EQ(s6.chm, p7.chm);
  EXPECT_EQ(s6.bot, p7.bot);
  expect_rel(s5.chm, 5.117985007e-02, 7e-6, "set 5 c");
  expect_rel(s5.bot, 1.909524253e-02, 7e-6, "set 5 b");
  // Above XMAX, and GRV98 (set 12), no heavy quarks.
  for (int nset : {5, 6, 7}) {
    // x = 0.999995 lies above XMAX = 0.99999, so charm and bottom are zero.
    const Dens s = run(nset, 0.999995, 100);
    EXPECT_EQ(s.chm, 0.0);
    EXPECT_EQ(s.bot, 0.0);
  }
  const Dens s12 = run(12, 0.05, 100);
  EXPECT_EQ(s12.chm, 0.0);
  EXPECT_EQ(s12.bot, 0.0);
  EXPECT_GT(s12.upv, 0.0);
}

TEST_F(PdfTest, StructmZeroOutsideItsXRange) {
  // True only when all nine slots, heavy flavours included, are exactly zero.
  auto all_zero = [](const Dens& s) {
    for (double v : {s.upv, s.dnv, s.usea, s.dsea, s.str, s.chm, s.bot, s.top, s.gl})
      if (v != 0.0) return false;
    return true;
  };
  const char* parm[] = {"NPTYPE", "NGROUP", "NSET", "XMAX"};
  for (int nset : {5, 6, 7, 12}) {
    // XMAX cuts the light partons and the gluon too (x = 0.6 has all of
    // them well above zero below the cut).
    for (double xmax : {0.7, 0.5}) {
      const double val[] = {1, 5, static_cast<double>(nset), xmax};
      pdfset(parm, val, 4);
      w50516.first = 0;
      Dens s{};
      const std::string out = capture_stdout([&] {
        structm(0.6, 10.0, s.upv, s.dnv, s.usea, s.dsea, s.str, s.chm, s.bot, s.top, s.gl);
      });
      // There is no banner, since the flag was cleared, and the XMAX cut itself prints nothing.
      EXPECT_EQ(out, "");
      if (xmax > 0.6) {
        EXPECT_GT(s.upv, 0.0) << nset;
        EXPECT_GT(s.gl, 0.0) << nset;
      } else {
        EXPECT_TRUE(all_zero(s)) << nset;
      }
    }
    // Outside 0 < x < 1: zeros and one error line naming x.
    for (double x : {0.0, 1.0, -0.25, 1.5}) {
      // The record is filled with ones first, so the check proves that structm writes the zeros.
      // Exactly one newline is expected because the banner flag is already 0 after the earlier
      // structm calls, leaving the error line alone.
      Dens s{1, 1, 1, 1, 1, 1, 1, 1, 1};
      const std::string out = capture_stdout([&] {
        structm(x, 10.0, s.upv, s.dnv, s.usea, s.dsea, s.str, s.chm, s.bot, s.top, s.gl);
      });
      EXPECT_TRUE(all_zero(s)) << nset << " x " << x;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
      EXPECT_NE(out.find("STRUCTM: X ="), std::string::npos) << out;
    }
  }
}
