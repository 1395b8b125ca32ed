// Forced Rein-Sehgal coherent events at 200 GeV (60 GeV in the sanitizer
// build), where the bound comes from the scan at the event's energy: the
// pion energy and |t| of the generated events against the differential
// integrated here.  An event takes ~1e8 tries (about 6 s) at 200 GeV, so
// the test is labelled slow.
//
// The integral uses the form factor's own structure: the pion direction
// enters dcohnerein only through exp(-b |t|), |t| = |q - p_pi|^2 with q of
// the massless-lepton relations and b = A^(2/3) / 0.11681389 GeV^-2.  Over
// a uniform direction |t| is uniform in [(q - p)^2, (q + p)^2] with density
// 1 / (2 q p) per unit cosine, so each (x, y) contributes
// K(x, y) exp(-b t) / (4 q p) on that range, K from one evaluation of the
// differential, divided by the width of the sampler's y range at x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh.h"
#include "deps/cern/ranlux.h"

namespace {

// Under the sanitizers (about 2.5 times slower) the same test at 60 GeV,
// also above the scan threshold, where an event takes ~1e6 tries.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 200;
constexpr int kBins = 6;
constexpr float kE = 60.0f;
#else
constexpr int kEvents = 150;
constexpr int kBins = 6;
constexpr float kE = 200.0f;
#endif
constexpr int kFine = 400;     // fine bins of the expectation
constexpr double kTTop = 0.25; // GeV^2; |t| above it in the last fine bin

struct Expect {
  std::vector<double> y = std::vector<double>(kFine, 0.0), t = y;
  double total = 0.0; // mean of the differential over the sampler's trials
};

int ybin(double y) { return std::min(kFine - 1, std::max(0, static_cast<int>(y * kFine))); }
int tbin(double t) { return std::min(kFine - 1, std::max(0, static_cast<int>(t / kTTop * kFine))); }

// Rein-Sehgal nu_mu CC on oxygen at E: the distribution of accepted trials
// in y and |t|, by a midpoint rule in y and log x and the |t| integral in
// closed form.
Expect expected(float e, float pimass, float mlep, float am) {
  Expect ex;
  const float a23 = static_cast<float>(std::pow(16.0, static_cast<double>(0.6666667f)));
  const double b = static_cast<double>(a23 * e * e / 0.11681389f) / (double(e) * e);
  const double ymin = double(pimass) / e, ytop = 1.0 - double(mlep) / e;
  // y = ymin + (ytop - ymin) u^2: fine steps at small y, where the
  // pion-nucleon inputs have their resonance structure.
  constexpr int kNy = 1500, kNx = 200;
  constexpr float kPi = 3.1415927f;
  std::vector<double> tfine(kFine);
  for (int iy = 0; iy < kNy; ++iy) {
    const double uy = (iy + 0.5) / kNy;
    const double yd = ymin + (ytop - ymin) * uy * uy;
    const float y = static_cast<float>(yd);
    const double dy = 2.0 * uy * (ytop - ymin) / kNy;
    // x from the charged-current Q^2 minimum to the domain's edge.
    const double q2min = double(mlep) * mlep * y / (1.0 - y);
    const double xlo = q2min / (2.0 * am * e * y);
    const double xhi = std::min(1.0, 2.0 * e * (1.0 - y) / (am * y));
    if (!(xhi > xlo)) continue;
    const double lx = std::log(xhi / xlo);
    for (int ix = 0; ix < kNx; ++ix) {
      const float x = static_cast<float>(xlo * std::exp(lx * (ix + 0.5) / kNx));
      const double dx = x * lx / kNx;
      const double ax = double(am) * x / e, pe = double(pimass) / e;
      const double y2 = double(y) * y - pe * pe;
      const double alpha = y * (ax + 1.0) * std::sqrt(y2);
      const double d = std::fabs((1.0 - (0.5 * ax + 1.0) * y) * y2 * 2.0 * ax * y);
      const float zr = static_cast<float>(alpha / std::sqrt(alpha * alpha + d));
      const float fr = dcohnerein_point(e, x, y, zr, kPi, pimass, mlep, 16.0f, true);
      if (!(fr > 0.0f)) continue;
      // |t| / E^2 at the evaluated direction (q_T points away from the
      // lepton: azimuth pi), and its range.
      const double zd = zr;
      const double tr = 2.0 * double(y) * y + 2.0 * ax * y - pe * pe - 2.0 * alpha * zd +
                        2.0 * std::sqrt(d * (1.0 - zd * zd)) * std::cos(static_cast<double>(kPi));
      const double qq = std::sqrt(double(y) * y + 2.0 * ax * y), pp = std::sqrt(y2);
      const double e2 = double(e) * e;
      const double tmin = (qq - pp) * (qq - pp) * e2, tmax = (qq + pp) * (qq + pp) * e2;
      // K exp(-b tmin) and the y-range width of the trials at x.
      const double fbest = fr * std::exp(-b * (tmin - tr * e2));
      const double width = 1.0 / (1.0 + am * x / (2.0 * e)) - ymin;
      const double w = fbest / (width * 4.0 * qq * pp * e2) * dx * dy;
      // exp(-b (t - tmin)) integrated over each fine bin.
      const auto cum = [&](double t) { return -std::expm1(-b * (std::min(t, tmax) - tmin)) / b; };
      double sum = 0.0;
      for (int k = tbin(tmin); k < kFine; ++k) {
        const double lo = std::max(tmin, kTTop * k / kFine);
        const double hi = k == kFine - 1 ? tmax : std::min(tmax, kTTop * (k + 1) / kFine);
        if (hi <= lo) break;
        const double c = cum(hi) - cum(lo);
        ex.t[k] += w * c;
        sum += c;
      }
      ex.y[ybin(yd)] += w * sum;
      ex.total += w * sum;
    }
  }
  return ex;
}

// Edges (in fine bins) of N groups of about equal expected content.
std::vector<int> groups(const std::vector<double>& h, int n) {
  double tot = 0.0;
  for (double v : h) tot += v;
  std::vector<int> edge{0};
  double acc = 0.0;
  for (int k = 0; k < kFine && static_cast<int>(edge.size()) < n; ++k) {
    acc += h[k];
    if (acc >= tot * edge.size() / n) edge.push_back(k + 1);
  }
  edge.push_back(kFine);
  return edge;
}

// Pearson chi-square of the counts N (fine bins of width STEP) against the
// shape H, grouped at EDGE.
double chi2(const std::vector<double>& n, const std::vector<double>& h,
            const std::vector<int>& edge, double step, int& ndf) {
  double nt = 0.0, ht = 0.0;
  for (int k = 0; k < kFine; ++k) nt += n[k], ht += h[k];
  double c = 0.0;
  ndf = static_cast<int>(edge.size()) - 2;
  for (size_t g = 0; g + 1 < edge.size(); ++g) {
    double ng = 0.0, hg = 0.0;
    for (int k = edge[g]; k < edge[g + 1]; ++k) ng += n[k], hg += h[k];
    const double mu = nt * hg / ht;
    c += (ng - mu) * (ng - mu) / mu;
    std::printf("  [%.4g, %.4g): %4.0f events, %6.1f expected\n", edge[g] * step,
                edge[g + 1] * step, ng, mu);
  }
  return c;
}

TEST(CohHighEnergy, ReinSehgalPionEnergyAndTFollowTheDifferential) {
  float mpi, ml, am;
  mcmassgv(211, mpi);
  mcmassgv(13, ml);
  mcmassgv(2112, am);
  const Expect ex = expected(kE, mpi, ml, am);
  std::printf("expected tries per event %.3g\n",
              dcohmxnerein_scan(kE, mpi, ml, 16.0f, true) / ex.total);

  veskcoh.necohepi = 0;
  vesktarget = {8, 8, 0, 16};
  rluxgo(3, 20260200, 0, 0);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  std::vector<double> ny(kFine, 0.0), nt(kFine, 0.0);
  for (int n = 0; n < kEvents; ++n) {
    int ierr;
    necohvct(14, kE, 16, dir, ierr);
    ASSERT_EQ(ierr, 0);
    // |t| of the formula: q from Q^2 and nu by the massless-lepton
    // relations (the lepton's own angle also holds m_mu^2), transverse
    // part opposite to the lepton's; Q^2 from the lepton angle as the
    // generator set it, 1 - cos from the transverse momentum.
    const float *l = nework.pne[2], *p = nework.pne[4];
    const double e = kE, ltx = l[0], lty = l[1], lz = l[2];
    const double lt = std::hypot(ltx, lty), lp = std::sqrt(lt * lt + lz * lz);
    const double pp2 = double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2];
    const double epi = std::sqrt(pp2 + double(mpi) * mpi), y = epi / e;
    const double one_minus_w = lt * lt / (lp * (lp + lz));
    const double q2 = 2.0 * e * (e - epi) * one_minus_w - double(ml) * ml;
    const double ql = e * y + q2 / (2.0 * e);
    const double qt = std::sqrt(std::max(0.0, q2 * (1.0 - y - q2 / (4.0 * e * e))));
    const double dx = -qt * ltx / lt - p[0], dy = -qt * lty / lt - p[1], dz = ql - p[2];
    ny[ybin(y)] += 1.0;
    nt[tbin(dx * dx + dy * dy + dz * dz)] += 1.0;
  }
  int dy, dt;
  std::printf("pion energy (GeV):\n");
  const double cy = chi2(ny, ex.y, groups(ex.y, kBins), kE / kFine, dy);
  std::printf("|t| (GeV^2):\n");
  const double ct = chi2(nt, ex.t, groups(ex.t, kBins), kTTop / kFine, dt);
  std::printf("chi2: pion energy %.2f / %d, |t| %.2f / %d\n", cy, dy, ct, dt);
  ASSERT_EQ(dy, kBins - 1);
  ASSERT_EQ(dt, kBins - 1);
  // About 0.3 % each for a true shape.
  EXPECT_LT(cy, dy + 4.0 * std::sqrt(2.0 * dy));
  EXPECT_LT(ct, dt + 4.0 * std::sqrt(2.0 * dt));
}

} // namespace
