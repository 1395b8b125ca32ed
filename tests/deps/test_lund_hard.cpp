// Hard process of the Lund layer: sampled x and y against a direct
// integration of the leading-order quark-parton cross section with the same
// densities and cuts, the neutral- to charged-current mixture, the charm
// share of the charged current, and a comparison with dndxdy.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/dis/disxsec.h"
#include "core/base/random.h"
#include "deps/cern/pdflib.h"
#include "deps/cern/ranlux.h"
#include "tests/support/lund_setup.h"

namespace {

// Cross-section model written out independently of the layer: x*f of each
// parton, W and Z propagators, couplings with sin^2(theta_W) = 0.232.
struct Model {
  int beam, target;
  double s, q2min;
  bool scale_q2 = false; // factorisation scale Q^2 instead of Q^2 (1 - y)
  // Differential cross section in x, y (arbitrary normalisation): total,
  // charged current, neutral current and charm production.
  void eval(double x, double y, double& cc, double& nc, double& charm) const {
    const double q2 = x * y * s;
    const double mu2 = scale_q2 ? q2 : q2 * (1.0 - y);
    double upv, dnv, usea, dsea, str, chm, bot, top, glu;
    structm(x, std::sqrt(std::max(q2min, mu2)), upv, dnv, usea, dsea, str, chm, bot, top, glu);
    double u = upv + usea, d = dnv + dsea, ub = usea, db = dsea;
    if (target == 2112) {
      std::swap(u, d);
      std::swap(ub, db);
    }
    const double xw = 0.232, mw = 80.25, mz = 91.187;
    const double pw = 1.0 / ((q2 + mw * mw) * (q2 + mw * mw));
    const double pz = 1.0 / ((q2 + mz * mz) * (q2 + mz * mz));
    const double omy2 = (1.0 - y) * (1.0 - y);
    const double ccf = 2.0 / (4.0 * xw * xw);
    const bool nu = beam > 0;
    // Charged current: d -> u, c; s -> u, c; u -> d, s (and antiparticles).
    const double vud = 0.95113, vus = 0.04884, vcd = 0.04884, vcs = 0.94940;
    double cq, cqb, chq, chqb;
    if (nu) {
      cq = d * (vud + vcd) + str * (vus + vcs);   // quarks, flat in y
      chq = d * vcd + str * vcs;                  // ... making charm
      cqb = ub * (vud + vus) + chm * (vcd + vcs); // antiquarks, (1-y)^2
      chqb = 0.0;
    } else {
      cq = u * (vud + vus) + chm * (vcd + vcs); // quarks, (1-y)^2
      chq = 0.0;
      cqb = db * (vud + vcd) + str * (vus + vcs); // antiquarks, flat
      chqb = db * vcd + str * vcs;
    }
    if (nu) {
      cc = ccf * (cq + cqb * omy2) * pw;
      charm = ccf * chq * pw;
    } else {
      cc = ccf * (cq * omy2 + cqb) * pw;
      charm = ccf * chqb * pw;
    }
    // Neutral current: g_L^2 + g_R^2 (1-y)^2 for nu q, swapped for nu qbar.
    auto gl = [&](bool up) { return up ? 0.5 - 2.0 / 3.0 * xw : -0.5 + 1.0 / 3.0 * xw; };
    auto gr = [&](bool up) { return up ? -2.0 / 3.0 * xw : 1.0 / 3.0 * xw; };
    auto term = [&](double f, bool up, bool quark) {
      const double l = gl(up) * gl(up), r = gr(up) * gr(up);
      const bool same = quark == nu;
      return f * (same ? l + r * omy2 : r + l * omy2);
    };
    const double ncsum = term(u, true, true) + term(d, false, true) + term(str, false, true) +
                         term(chm, true, true) + term(ub, true, false) + term(db, false, false) +
                         term(str, false, false) + term(chm, true, false);
    // 2 (1/(16 xw (1-xw)))^2 (v^2+a^2)(v^2+a^2) = 64 (...)^2 (g_L^2 ...) / 2.
    const double ncf = 2.0 / std::pow(16.0 * xw * (1.0 - xw), 2) * 32.0;
    nc = ncf * ncsum * pz;
  }
};

// Gauss-Legendre nodes and weights on [-1, 1].
struct Gauss {
  std::vector<double> x, w;
  explicit Gauss(int n) : x(n), w(n) {
    for (int i = 0; i < n; ++i) {
      double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), pp = 0.0;
      for (int it = 0; it < 100; ++it) {
        double p1 = 1.0, p2 = 0.0;
        for (int j = 0; j < n; ++j) {
          const double p3 = p2;
          p2 = p1;
          p1 = ((2.0 * j + 1.0) * z * p2 - j * p3) / (j + 1.0);
        }
        pp = n * (z * p1 - p2) / (z * z - 1.0);
        const double dz = p1 / pp;
        z -= dz;
        if (std::fabs(dz) < 1e-15) break;
      }
      x[i] = z;
      w[i] = 2.0 / ((1.0 - z * z) * pp * pp);
    }
  }
  // Composite rule of NSUB pieces on [a, b].
  template <class F>
  double integrate(double a, double b, int nsub, F f) const {
    double sum = 0.0;
    const double h = (b - a) / nsub;
    for (int k = 0; k < nsub; ++k)
      for (size_t i = 0; i < x.size(); ++i)
        sum += 0.5 * h * w[i] * f(a + h * (k + 0.5 * (x[i] + 1.0)));
    return sum;
  }
};

struct Cuts {
  double s, ckin39, ptmin, xlo, xhi = 0.9999;
  // Allowed y range at x; false when empty.
  bool yrange(double x, double& ylo, double& yhi) const {
    const double r = 4.0 * ptmin * ptmin / (x * s);
    if (r >= 1.0) return false;
    const double q = std::sqrt(1.0 - r);
    ylo = std::max(0.5 * (1.0 - q), ckin39 / (s * (1.0 - x)));
    yhi = 0.5 * (1.0 + q);
    return ylo < yhi;
  }
  // Allowed ln x range at y.
  bool urange(double y, double& ulo, double& uhi) const {
    double xl = std::max(xlo, ptmin * ptmin / (y * (1.0 - y) * s));
    double xh = std::min(xhi, 1.0 - ckin39 / (y * s));
    if (!(xl < xh)) return false;
    ulo = std::log(xl);
    uhi = std::log(xh);
    return true;
  }
};

double chi2(const std::vector<double>& obs, const std::vector<double>& expct, int& ndf) {
  double c = 0.0;
  ndf = -1;
  double o = 0.0, e = 0.0;
  for (size_t i = 0; i < obs.size(); ++i) {
    o += obs[i];
    e += expct[i];
    if (e < 10.0) continue; // merge sparse bins into the next
    c += (o - e) * (o - e) / e;
    ++ndf;
    o = e = 0.0;
  }
  if (e > 0.0) c += (o - e) * (o - e) / e, ++ndf;
  return c;
}

struct Case {
  int beam, target;
  double e;
  int nepdf, nebodek;
};

class LundHard : public ::testing::TestWithParam<Case> {};

TEST_P(LundHard, XAndYFollowTheQuarkPartonCrossSection) {
  const Case c = GetParam();
  rluxgo(3, 4711, 0, 0);
  lund_driver_settings(c.nepdf, c.nebodek);
  ASSERT_TRUE(lund_init_at_rest(c.beam, c.target, c.e));
  const double mn = ulmass(c.target);
  const double s = mn * mn + 2.0 * mn * c.e;
  Model model{c.beam, c.target, s, w50513.q2min};
  Cuts cuts{s, pysubs.ckin39, 1e-4, std::max(1e-6, 4e-8) / s};

  const int nx = 12, ny = 10, n = 50000 / kLundScale;
  const double lx0 = std::log(std::max(cuts.xlo, 1e-3));
  std::vector<double> hx(nx + 1, 0.0), hy(ny, 0.0);
  int nnc = 0, ncc = 0, ncharm = 0;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pysamplehard(), 0);
    const double lx = std::log(pyhard.x);
    const int ix = lx < lx0 ? 0 : 1 + std::min(nx - 1, static_cast<int>((lx - lx0) / (-lx0) * nx));
    hx[ix] += 1;
    hy[std::min(ny - 1, static_cast<int>(pyhard.yhat * ny))] += 1;
    if (pyhard.icc) {
      ++ncc;
      if (std::abs(pyhard.kfout) == 4) ++ncharm;
    } else {
      ++nnc;
    }
  }

  // Expected x and y histograms by direct integration.
  const Gauss gl(12);
  auto f_at = [&](double x, double y, int what) {
    double cc, nc, ch;
    model.eval(x, y, cc, nc, ch);
    return what == 0 ? cc + nc : (what == 1 ? cc : (what == 2 ? nc : ch));
  };
  auto xint = [&](double ua, double ub, int what) {
    return gl.integrate(ua, ub, 4, [&](double u) {
      const double x = std::exp(u);
      double ylo, yhi;
      if (!cuts.yrange(x, ylo, yhi)) return 0.0;
      return x * gl.integrate(ylo, yhi, 4, [&](double y) { return f_at(x, y, what); });
    });
  };
  std::vector<double> ex(nx + 1), ey(ny);
  const double ulo = std::log(cuts.xlo), uhi = std::log(cuts.xhi);
  ex[0] = lx0 > ulo ? xint(ulo, lx0, 0) : 0.0;
  for (int i = 0; i < nx; ++i)
    ex[i + 1] = xint(lx0 + i * (-lx0) / nx, std::min(uhi, lx0 + (i + 1) * (-lx0) / nx), 0);
  for (int j = 0; j < ny; ++j)
    ey[j] = gl.integrate(j / double(ny), (j + 1) / double(ny), 2, [&](double y) {
      double ua, ub;
      if (!cuts.urange(y, ua, ub)) return 0.0;
      return gl.integrate(ua, ub, 8, [&](double u) {
        const double x = std::exp(u);
        return x * f_at(x, y, 0);
      });
    });
  double tx = 0.0, ty = 0.0;
  for (double v : ex) tx += v;
  for (double v : ey) ty += v;
  EXPECT_NEAR(tx / ty, 1.0, 2e-3) << "the two integrations disagree";
  for (double& v : ex) v *= n / tx;
  for (double& v : ey) v *= n / ty;
  int ndfx, ndfy;
  const double cx = chi2(hx, ex, ndfx), cy = chi2(hy, ey, ndfy);
  EXPECT_LT(cx, ndfx + 5.0 * std::sqrt(2.0 * ndfx)) << "x: chi2 " << cx << " ndf " << ndfx;
  EXPECT_LT(cy, ndfy + 5.0 * std::sqrt(2.0 * ndfy)) << "y: chi2 " << cy << " ndf " << ndfy;

  // Neutral-current share and charm share of the charged current.
  const double icc = xint(ulo, uhi, 1), inc = xint(ulo, uhi, 2), ich = xint(ulo, uhi, 3);
  const double pnc = inc / (icc + inc), pch = ich / icc;
  EXPECT_NEAR(double(nnc) / n, pnc, 4.0 * std::sqrt(pnc * (1 - pnc) / n) + 1e-3);
  EXPECT_NEAR(double(ncharm) / ncc, pch, 4.0 * std::sqrt(pch * (1 - pch) / ncc) + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Energies, LundHard,
                         ::testing::Values(Case{14, 2212, 3.0, 12, 1}, Case{14, 2112, 3.0, 12, 1},
                                           Case{-14, 2212, 3.0, 12, 1}, Case{-14, 2112, 3.0, 12, 1},
                                           Case{14, 2212, 10.0, 12, 1},
                                           Case{-14, 2112, 10.0, 12, 1},
                                           Case{14, 2112, 100.0, 12, 1},
                                           Case{-14, 2212, 100.0, 12, 1},
                                           Case{14, 2212, 10.0, 12, 0}, Case{14, 2212, 10.0, 7, 1},
                                           Case{-14, 2112, 10.0, 7, 0}));

// The neutral-current share at low Q^2 with the ratio of the couplings
// written out: for neutrinos on an isoscalar target it is half the
// Llewellyn Smith ratio (g_L^2 + g_R^2/3) times the propagator ratio.
TEST(LundHard, NeutralCurrentShareOfAnIsoscalarTarget) {
  rluxgo(3, 99, 0, 0);
  lund_driver_settings(12, 1);
  const int n = 40000 / kLundScale;
  int nnc = 0;
  for (int target : {2212, 2112}) {
    ASSERT_TRUE(lund_init_at_rest(14, target, 10.0));
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(pysamplehard(), 0);
      nnc += pyhard.icc == 0;
    }
  }
  const double f = double(nnc) / (2 * n);
  // Valence-dominated estimate: R = (1/2 - xw + 20/27 xw^2) / 2 * (MW/MZ)^4
  // / (1 - xw)^2, with sea and y-shape corrections of a few percent.
  const double xw = 0.232;
  const double r = (0.5 - xw + 20.0 / 27.0 * xw * xw) / 2.0 * std::pow(80.25 / 91.187, 4) /
                   ((1 - xw) * (1 - xw));
  EXPECT_NEAR(f / (1 - f), r, 0.25 * r);
  EXPECT_LT(f / (1 - f), 0.22) << "the physical ratio (about 0.31) would be a different model";
}

// The layer's charged-current x and y against dndxdy at 50 GeV.  The layer
// takes the densities at Q^2 (1 - y), dndxdy at Q^2: with each event
// reweighted to the scale Q^2 the means agree up to the target-mass and
// muon-mass terms of dndxdy.
TEST(LundHard, ChargedCurrentMeansAgreeWithDndxdy) {
  rluxgo(3, 1234, 0, 0);
  lund_driver_settings(12, 1);
  const double e = 50.0;
  ASSERT_TRUE(lund_init_at_rest(14, 2212, e));
  const double mn = ulmass(2212);
  const double s = mn * mn + 2.0 * mn * e;
  Model mu{14, 2212, s, w50513.q2min}, q{14, 2212, s, w50513.q2min, true};
  const int n = 40000 / kLundScale;
  double sw = 0.0, sx = 0.0, sy = 0.0, rx = 0.0;
  int ncc = 0;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(pysamplehard(), 0);
    if (!pyhard.icc) continue;
    double c1, c2, nc, ch;
    mu.eval(pyhard.x, pyhard.yhat, c1, nc, ch);
    q.eval(pyhard.x, pyhard.yhat, c2, nc, ch);
    const double w = c2 / c1;
    ++ncc;
    rx += pyhard.x;
    sw += w;
    sx += w * pyhard.x;
    sy += w * pyhard.yhat * s / (s - mn * mn);
  }
  const Gauss gl(16);
  auto moment = [&](int k) {
    return gl.integrate(std::log(1e-6), 0.0, 12, [&](double u) {
      const double x = std::exp(u);
      return gl.integrate(0.0, 1.0, 8, [&](double y) {
        const double d = x * dndxdy(14, 2212, 1, e, x, y);
        return k == 0 ? d : (k == 1 ? x * d : y * d);
      });
    });
  };
  const double i0 = moment(0), ix = moment(1) / i0, iy = moment(2) / i0;
  EXPECT_NEAR(sx / sw / ix, 1.0, 0.02) << "<x> " << sx / sw << " dndxdy " << ix;
  EXPECT_NEAR(sy / sw / iy, 1.0, 0.02) << "<y> " << sy / sw << " dndxdy " << iy;
  // Without the reweighting the lower scale shows: <x> is about 12% higher.
  EXPECT_GT(rx / ncc / ix, 1.06);
}

} // namespace
