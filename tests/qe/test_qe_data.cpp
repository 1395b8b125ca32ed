// The committed bound quasi-elastic table against the integral it was made
// from: it loads, its errors are within bounds, it is smooth in energy, a
// handful of points recomputed with fewer samples and with nested
// quadrature agree with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/qe/qe.h"
#include "core/base/records.h"
#include "tests/support/support.h"
#include "tools/qe_bound_integral.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
constexpr double kRecomputeRel = 0.02;
constexpr int kQuadPoints = 1;
#else
constexpr double kRecomputeRel = 0.006;
constexpr int kQuadPoints = 3;
#endif

// [species][energy][column] of a table file in the layout of the loader.
struct Table {
  std::vector<std::vector<std::vector<double>>> v;
  bool read(const std::string& path) {
    std::ifstream f(path);
    if (!f) return false;
    std::string line;
    std::getline(f, line);
    v.assign(6, {});
    for (int s = 0; s < 6; ++s) {
      for (int k = 0; k < qe_detail::table_points(s); ++k) {
        if (!std::getline(f, line)) return false;
        std::istringstream in(line);
        int idx;
        double e;
        std::vector<double> row(9);
        in >> idx >> e;
        for (double& x : row) in >> x;
        if (!in) return false;
        v[s].push_back(row);
      }
    }
    return true;
  }
};

class QeData : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ok_ = val_.read(source_path("data/ccqe_xsec_ma1.2.dat")) &&
          err_.read(source_path("data/ccqe_xsec_ma1.2.err"));
  }
  void SetUp() override { ASSERT_TRUE(ok_) << "data/ccqe_xsec_ma1.2.dat or .err unreadable"; }
  static bool ok_;
  static Table val_, err_;
};
bool QeData::ok_ = false;
Table QeData::val_, QeData::err_;

TEST_F(QeData, LoaderAcceptsTheCommittedTable) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(source_path("data").c_str()), 0);
  fnelspau_reset();
  nenupr.pfsurf = 0.225f;
  int st;
  float got = 0.0f;
  const std::string out = capture_stdout([&] { got = fnelspau_select(1.025f, 14); }, &st);
  fnelspau_reset();
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(st, -1) << out;
  EXPECT_NE(out.find("Completed CCQE cross-section loading."), std::string::npos);
  EXPECT_FLOAT_EQ(got, static_cast<float>(val_.v[2][20][2]));
}

TEST_F(QeData, ErrorsAndPhysicalShape) {
  for (int s = 0; s < 6; ++s) {
    const int ipar = qetab::species_code(s);
    for (int k = 0; k < qe_detail::table_points(s); ++k) {
      const float e = qe_detail::table_energy(s, k);
      for (int j = 0; j < 9; ++j) {
        const double v = val_.v[s][k][j], er = err_.v[s][k][j];
        ASSERT_TRUE(std::isfinite(v) && v >= 0.0);
        // Above 0.3 GeV, apart from the first open tau points (below 1e-5).
        if (e > 0.3f && v >= 1e-5) {
          EXPECT_LE(er, 0.003 * v) << s << " " << e << " " << j;
        }
      }
      // Binding and Pauli blocking lower the free cross section.
      if (e >= 0.5f && (s < 4 || e >= 5.0f)) {
        const double free = fnelscrs(e, ipar);
        const double r = val_.v[s][k][2] / free;
        EXPECT_GT(r, 0.7) << s << " " << e;
        EXPECT_LT(r, 1.0) << s << " " << e;
      }
    }
  }
  // Closed channels: a muon neutrino at 0.125 GeV cannot make its muon
  // with the binding energy taken; the tau threshold lies near 2.7 GeV.
  for (int s : {2, 3})
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 9; ++j) EXPECT_EQ(val_.v[s][k][j], 0.0);
  EXPECT_EQ(val_.v[4][0][0], 0.0);
  EXPECT_GT(val_.v[4][10][0], 0.0);
}

// Residual at the centre of a least-squares cubic in X through the seven
// points X[0..6], Y[0..6], relative to Y[3].
double cubic_residual(const double* x, const double* y) {
  double a[4][5] = {};
  for (int i = 0; i < 7; ++i) {
    const double t = x[i] - x[3];
    const double p[4] = {1.0, t, t * t, t * t * t};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) a[r][c] += p[r] * p[c];
      a[r][4] += p[r] * y[i];
    }
  }
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    for (int k = 0; k < 5; ++k) std::swap(a[c][k], a[piv][k]);
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int k = 0; k < 5; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return (y[3] - a[0][4] / a[0][0]) / y[3];
}

// Neighbouring energies share their sampling, so the table follows a smooth
// curve: a cubic in ln E through seven neighbours misses the middle one by
// less than 0.05 %.  Left out: electron and muon species below 0.9 GeV and
// the tau species below 5 GeV, where Pauli blocking and the thresholds bend
// the cross section faster than a cubic follows (independent sampling of
// each point gave residuals of up to 0.6 %).
TEST_F(QeData, SmoothInEnergy) {
  double worst = 0.0;
  int n = 0;
  for (int s = 0; s < 6; ++s) {
    const float elo = s < 4 ? 0.9f : 5.0f;
    for (int k = 3; k + 3 < qe_detail::table_points(s); ++k) {
      const float e = qe_detail::table_energy(s, k);
      if (e < elo) continue;
      // The seven points on one evenly spaced part of the grid.
      bool even = true;
      const float step = e - qe_detail::table_energy(s, k - 1);
      for (int d = -2; d <= 3; ++d) {
        const float h = qe_detail::table_energy(s, k + d) - qe_detail::table_energy(s, k + d - 1);
        if (std::fabs(h - step) > 1e-4f) even = false;
      }
      if (!even) continue;
      for (int j = 0; j < 9; ++j) {
        double x[7], y[7];
        for (int d = 0; d < 7; ++d) {
          x[d] = std::log(static_cast<double>(qe_detail::table_energy(s, k + d - 3)));
          y[d] = val_.v[s][k + d - 3][j];
        }
        const double r = cubic_residual(x, y);
        EXPECT_LT(std::fabs(r), 5e-4) << "species " << s + 1 << " E " << e << " column " << j + 1;
        worst = std::max(worst, std::fabs(r));
        ++n;
      }
    }
  }
  EXPECT_GT(n, 3000);
  std::printf("largest cubic residual %.2e over %d points\n", worst, n);
}

TEST_F(QeData, PointsRecomputedWithFewerSamplesAgree) {
  struct P {
    int s, k, j;
  };
  const P pts[] = {{0, 6, 2}, {1, 20, 0}, {2, 40, 8}, {3, 205, 4}, {4, 8, 3}, {5, 100, 6}};
  for (const P& p : pts) {
    const float e = qe_detail::table_energy(p.s, p.k);
    const qetab::Estimate r =
        qetab::integrate_mc(qetab::species_code(p.s), e, qetab::column(p.j),
                            0xabcdef + 31 * p.s + p.k, kRecomputeRel, 0.0, 4096, 1L << 20);
    const double v = val_.v[p.s][p.k][p.j], er = err_.v[p.s][p.k][p.j];
    EXPECT_NEAR(r.value, v, 4.0 * std::hypot(r.error, er))
        << "species " << p.s + 1 << " E " << e << " column " << p.j + 1;
  }
}

TEST_F(QeData, NestedQuadratureAgrees) {
  struct P {
    int s, k, j;
  };
  // muon neutrino 1.025 GeV; muon antineutrino 0.525 GeV; tau
  // antineutrino 3.0 GeV next to its threshold.
  const P pts[] = {{2, 20, 2}, {3, 10, 5}, {5, 3, 0}};
  for (int i = 0; i < kQuadPoints; ++i) {
    const P& p = pts[i];
    const int ipar = qetab::species_code(p.s);
    const double q = qetab::integrate_quadrature(ipar, qe_detail::table_energy(p.s, p.k),
                                                 qetab::column(p.j), 16, 16, 16, 64, p.s >= 4);
    const double v = val_.v[p.s][p.k][p.j], er = err_.v[p.s][p.k][p.j];
    EXPECT_NEAR(q, v, 3.0 * er + 0.0015 * v) << "species " << p.s + 1 << " point " << p.k + 1;
  }
}

// The table's interpolation from its first node (0.025 GeV) reaches below
// the energy at which the bound kinematics can give an event at all; the
// generator's reach is closed there, and on to kQeReachMargin above it.
// The threshold is tight: just above it the table's integrand (the
// generator's own solution and cuts) accepts some configurations (0.5 MeV
// above), just below it none.
TEST_F(QeData, NoCrossSectionBelowTheBoundThreshold) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(source_path("data").c_str()), 0);
  fnelspau_reset();
  const NenuprRecord keep = nenupr;
  const qetab::Column col = qetab::column(2); // the default card: 0.225 GeV/c
  nenupr.pfsurf = col.pfsurf;
  nenupr.pfmax = col.pfmax;
  nenupr.vnuini = col.vini;
  nenupr.vnufin = col.vfin;
  veskcard.nepauflg = 0;
  // m_lep + E_out(pF) - E_in(pF) - V_ini: electron, muon; n -> p, p -> n.
  const struct {
    int ipar;
    double thr;
  } flavours[] = {{12, 0.025819}, {-12, 0.028333}, {14, 0.130966}, {-14, 0.133480}};
  capture_stdout([] { fnelspau_select(1.0f, 14); }); // the table's loading lines
  for (const auto& f : flavours) {
    const double thr = qe_detail::bound_energy_threshold(f.ipar);
    EXPECT_NEAR(thr, f.thr, 2e-6) << f.ipar;
    const float below = static_cast<float>(thr - 5e-5), above = static_cast<float>(thr + 5e-4);
    // Just after the last node below the threshold (0.025 and 0.125 GeV),
    // where the table's interpolation gives a value; below the balance; and
    // above it but inside the margin, where an event costs over 0.1 s.
    const float table_open = std::abs(f.ipar) == 12 ? 0.0251f : 0.1251f;
    const float margin_in = static_cast<float>(thr + kQeReachMargin - 5e-5);
    const float margin_out = static_cast<float>(thr + kQeReachMargin + 5e-5);
    for (float e : {table_open, below, above, margin_in})
      EXPECT_FALSE(fnelspau_reach(e, f.ipar)) << f.ipar << " E " << e;
    EXPECT_TRUE(fnelspau_reach(margin_out, f.ipar)) << f.ipar;
    EXPECT_GT(fnelspau_select(table_open, f.ipar), 0.0f) << f.ipar;
    EXPECT_GT(fnelspau_select(above, f.ipar), 0.0f) << f.ipar;
    const auto integrand = [&](float e) {
      return qetab::integrate_mc(f.ipar, e, col, 0x5eed + f.ipar, 0.05, 0.0, 1 << 16, 1 << 16)
          .value;
    };
    EXPECT_GT(integrand(above), 0.0) << f.ipar;
    EXPECT_EQ(integrand(below), 0.0) << f.ipar;
  }
  nenupr = keep;
  fnelspau_reset();
  ASSERT_EQ(chdir(cwd), 0);
}

} // namespace
