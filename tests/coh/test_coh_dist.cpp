// The (x, y) distribution of generated Rein-Sehgal coherent events against
// the projections of the differential cross section over the sampler's own
// region: 0 <= x <= 1, m_pi/E <= y <= 1/(1 + M x/(2E)), all pion cosines and
// azimuths.  The sampler draws y uniformly in a range that narrows with x,
// which weighs events by the inverse width of that range; at 2 GeV the
// effect (a few percent, mostly at large x) is below what these events can
// resolve, and both expectations are printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "core/coh/coh.h"
#include "core/base/mass.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 3000;
constexpr long kSamples = 600000;
#else
constexpr int kEvents = 8000;
constexpr long kSamples = 2000000;
#endif

constexpr int kBins = 20;
constexpr double kXTop = 0.2; // x above it in the last bin

int xbin(double x) { return std::min(kBins - 1, std::max(0, static_cast<int>(x / kXTop * kBins))); }
int ybin(double y) { return std::min(kBins - 1, std::max(0, static_cast<int>(y * kBins))); }

struct Hist {
  std::vector<double> x = std::vector<double>(kBins, 0.0), y = x, vx = x, vy = x;
};

// Projections of dcohnerein on x and y by weighted sampling: x and y
// uniform over the region, the pion cosine from an exponential close to
// the nuclear form factor, the azimuth uniform.  With SAMPLER_PROPOSAL the
// weight lacks the width of the y range at x, as an accept-reject on a
// uniform y in that range gives.
Hist expected(float e, float pimass, float mlep, float am, bool sampler_proposal) {
  Hist h;
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double bte = std::pow(16.0, 2.0 / 3.0) * e * e / 0.11681389;
  const double ymin = pimass / e;
  for (long i = 0; i < kSamples; ++i) {
    const double x = u(gen);
    const double ymax = 1.0 / (1.0 + am * x / (2.0 * e));
    const double y = ymin + u(gen) * (ymax - ymin);
    const double rt = std::sqrt(std::max(0.0, y * y - ymin * ymin));
    const double s = std::max(1e-3, 2.0 * bte * y * (am * x / e + 1.0) * rt);
    // z in [-1, 1] from an equal mixture of the densities
    // c exp(c (z - 1)) / (1 - exp(-2 c)) with c = s, s/4 and s/16, so that no
    // weight is large where the form factor is wider than estimated.
    const auto dens = [](double c, double z) {
      return c * std::exp(c * (z - 1.0)) / -std::expm1(-2.0 * c);
    };
    const double c0 = s / std::pow(4.0, static_cast<int>(u(gen) * 3.0));
    const double z = 1.0 + std::log1p(u(gen) * std::expm1(-2.0 * c0)) / c0;
    const double pz = (dens(s, z) + dens(s / 4.0, z) + dens(s / 16.0, z)) / 3.0;
    const double phi = 2.0 * M_PI * u(gen);
    const double f =
        dcohnerein_point(e, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                         static_cast<float>(phi), pimass, mlep, 16.0f, true);
    if (!(f > 0.0)) continue;
    const double w = f / pz * (sampler_proposal ? 1.0 : ymax - ymin);
    h.x[xbin(x)] += w;
    h.vx[xbin(x)] += w * w;
    h.y[ybin(y)] += w;
    h.vy[ybin(y)] += w * w;
  }
  return h;
}

struct Generated {
  std::vector<double> x = std::vector<double>(kBins, 0.0), y = x;
};

// Rein-Sehgal nu_mu CC events on oxygen at E: x and y from the four-momenta.
const Generated& generated(float e) {
  static Generated g;
  static bool done = false;
  if (done) return g;
  done = true;
  veskcoh.necohepi = 0;
  vesktarget = {8, 8, 0, 16};
  rluxgo(3, 2718, 0, 0);
  float mpi, ml, am;
  mcmassgv(211, mpi);
  mcmassgv(13, ml);
  mcmassgv(2112, am);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  for (int n = 0; n < kEvents; ++n) {
    int ierr;
    necohvct(14, e, 16, dir, ierr);
    EXPECT_EQ(ierr, 0);
    if (ierr != 0) continue;
    const float* l = nework.pne[2];
    const float* p = nework.pne[4];
    const double pp2 = double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2];
    const double y = std::sqrt(pp2 + double(mpi) * mpi) / e;
    const double lp = std::sqrt(double(l[0]) * l[0] + double(l[1]) * l[1] + double(l[2]) * l[2]);
    const double e2 = e * (1.0 - y);
    // Q^2 of the formula from the lepton angle: 2 E E' (1 - cos) - m^2.
    const double q2 = 2.0 * e * e2 * (1.0 - l[2] / lp) - double(ml) * ml;
    g.x[xbin(q2 / (2.0 * am * e * y))] += 1.0;
    g.y[ybin(y)] += 1.0;
  }
  return g;
}

constexpr float kE = 2.0f;

TEST(CohDistribution, ReinSehgalXAndYFollowTheDifferential) {
  float mpi, ml, am;
  mcmassgv(211, mpi);
  mcmassgv(13, ml);
  mcmassgv(2112, am);
  const Generated& g = generated(kE);
  const Hist h = expected(kE, mpi, ml, am, false);
  const Hist hs = expected(kE, mpi, ml, am, true);
  int nx, ny, nxs, nys;
  const double cx = chi2_counts_vs_shape(g.x, h.x, h.vx, nx),
               cy = chi2_counts_vs_shape(g.y, h.y, h.vy, ny);
  const double cxs = chi2_counts_vs_shape(g.x, hs.x, hs.vx, nxs),
               cys = chi2_counts_vs_shape(g.y, hs.y, hs.vy, nys);
  std::printf("differential: x chi2 %.1f / %d, y chi2 %.1f / %d\n", cx, nx, cy, ny);
  std::printf("uniform-y proposal: x chi2 %.1f / %d, y chi2 %.1f / %d\n", cxs, nxs, cys, nys);
  ASSERT_GE(nx, 8);
  ASSERT_GE(ny, 8);
  EXPECT_LT(cx, nx + 5.0 * std::sqrt(2.0 * nx));
  EXPECT_LT(cy, ny + 5.0 * std::sqrt(2.0 * ny));
}

} // namespace
