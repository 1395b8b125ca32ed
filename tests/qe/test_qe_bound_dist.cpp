// The Q^2 distribution of generated bound quasi-elastic events against the
// integrand the bound cross-section table is made from: the free
// dsigma/dQ^2 at the neutrino energy in the nucleon's rest frame, averaged
// over the Fermi sphere, times the generator's own acceptance of the
// laboratory solution.  This checks the Q^2 draw at E*, the momentum weight
// of the Q^2 acceptance (without it a rejected Q^2 that redraws the Fermi
// momentum leaves each momentum weighted by its hit-or-miss efficiency, and
// the events fall about 10 % short at 1.1-1.5 GeV^2), the laboratory
// solution and the cuts.  The same at 100 GeV, where the scan alone puts
// the dsigma/dQ^2 envelope of the Q^2 acceptance below the peak at small
// Q^2 for part of the Fermi sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/support.h"
#include "tools/qe_bound_integral.h"

namespace {

constexpr int kEvents = 120000;
constexpr long kSamples = 800000;
#ifdef __SANITIZE_ADDRESS__
constexpr int kEvents100 = 8000; // an event at 100 GeV takes some 300 tries
#else
constexpr int kEvents100 = 15000;
#endif

// Bin edges of Q^2 (GeV^2); the last bin takes everything above.
using Edges = std::vector<double>;

// 24 bins of 0.075 GeV^2: every Q^2 at 1 GeV lies below 1.8.
Edges uniform_edges() {
  Edges e;
  for (int i = 0; i <= 24; ++i) e.push_back(0.075 * i);
  return e;
}

int bin_of(const Edges& e, double q2) {
  int b = 0;
  while (b + 2 < static_cast<int>(e.size()) && q2 >= e[b + 1]) ++b;
  return b;
}

// Expected Q^2 histogram (unnormalised) and the variance of each bin, by
// weighted sampling of the table's integrand for the oxygen column.
void integrand_histogram(int ipar, float e, const qetab::Column& col, const Edges& edges,
                         std::vector<double>& h, std::vector<double>& v) {
  const int nb = static_cast<int>(edges.size()) - 1;
  const qetab::Setup s = qetab::setup(ipar, e);
  const qetab::Q2Proposal prop(s, col.pfmax);
  const double pmin = qetab::p_limit(s, col), pmax = col.pfmax;
  const double vfrac = 1.0 - std::pow(pmin / pmax, 3.0);
  qetab::Rng rng(20261215);
  h.assign(nb, 0.0);
  v.assign(nb, 0.0);
  for (long i = 0; i < kSamples; ++i) {
    const double u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform(), u4 = rng.uniform();
    const double p3 = pmin * pmin * pmin + u1 * (pmax * pmax * pmax - pmin * pmin * pmin);
    const float p = static_cast<float>(std::cbrt(p3));
    const double cmax = qetab::cos_limit(s, col, p);
    if (!(cmax > -1.0)) continue;
    const float c = static_cast<float>(-1.0 + u2 * (cmax + 1.0));
    const float sn = std::fabs(c) >= 1.0f
                         ? 0.0f
                         : static_cast<float>(std::sqrt(1.0 - static_cast<double>(c) * c));
    const float pf[3] = {p * c, p * sn, 0.0f};
    const float enstop = qe_detail::restframe_energy(e, pf, s.min);
    qetab::Q2Map m(s, enstop);
    m.restrict_to_lab(s, col, pf);
    if (!m.ok) continue;
    double dens;
    const float q2 = static_cast<float>(m.q2(prop.sample(u3, dens)));
    const double ds = qetab::dsig(s, enstop, q2);
    if (!(ds > 0.0)) continue;
    if (!qetab::accepted(s, col, pf, q2, 6.283f * static_cast<float>(u4))) continue;
    const double w = ds * m.jacobian(q2) / dens * (cmax + 1.0) / 2.0 * vfrac;
    h[bin_of(edges, q2)] += w;
    v[bin_of(edges, q2)] += w * w;
  }
}

// Q^2 histogram of EVENTS bound events on the column's nucleus, from the
// neutrino and lepton four-momenta.
std::vector<double> generated_q2(int ipar, float e, const qetab::Column& col, const Edges& edges,
                                 int events) {
  std::vector<double> nobs;
  nenupr.pfsurf = col.pfsurf;
  nenupr.pfmax = col.pfmax;
  nenupr.vnuini = col.vini;
  nenupr.vnufin = col.vfin;
  veskcard.nepauflg = 0;
  float mlep;
  mcmassgv(std::abs(ipar) - 1, mlep);
  nobs.assign(edges.size() - 1, 0.0);
  rluxgo(3, 4711, 0, 0);
  const float dir[3] = {0.0f, 0.0f, 1.0f};
  int failures = 0;
  // The log (a line per rejected try, hundreds per event at 100 GeV) is
  // dropped a thousand events at a time.
  constexpr int kChunk = 1000;
  for (int i0 = 0; i0 < events; i0 += kChunk) capture_stdout([&] {
    for (int i = i0; i < std::min(events, i0 + kChunk); ++i) {
      int ierr;
      neelsvcp(ipar, e, dir, ierr);
      if (ierr != 0) {
        ++failures;
        continue;
      }
      const float* k = nework.pne[0];
      const float* l = nework.pne[2];
      const double ek = std::sqrt(double(k[0]) * k[0] + double(k[1]) * k[1] + double(k[2]) * k[2]);
      const double l2 = double(l[0]) * l[0] + double(l[1]) * l[1] + double(l[2]) * l[2];
      const double el = std::sqrt(l2 + double(mlep) * mlep);
      const double kl = double(k[0]) * l[0] + double(k[1]) * l[1] + double(k[2]) * l[2];
      nobs[bin_of(edges, 2.0 * (ek * el - kl) - double(mlep) * mlep)] += 1.0;
    }
  });
  EXPECT_EQ(failures, 0);
  return nobs;
}

constexpr int kIpar = 14;
constexpr float kE = 1.0f;

TEST(QeBoundDistribution, Q2FollowsTheTableIntegrand) {
  const qetab::Column col = qetab::column(2); // 0.225 GeV/c, oxygen
  ASSERT_NEAR(col.pfsurf, 0.225f, 1e-6f);
  const Edges edges = uniform_edges();
  const std::vector<double> nobs = generated_q2(kIpar, kE, col, edges, kEvents);
  std::vector<double> h, v;
  integrand_histogram(kIpar, kE, col, edges, h, v);
  int ndf;
  const double chi2 = chi2_counts_vs_shape(nobs, h, v, ndf);
  std::printf("Q2 chi2 = %.1f for %d degrees of freedom\n", chi2, ndf);
  ASSERT_GE(ndf, 8);
  // 5 standard deviations of the chi^2 distribution above its mean.  Q^2
  // accepted at the laboratory energy instead of E* gives chi^2 of 270 with
  // 2e4 events; the acceptance without the momentum weight gives about 80
  // with 1.2e5 events.
  EXPECT_LT(chi2, ndf + 5.0 * std::sqrt(2.0 * ndf));
}

// At 100 GeV (rest-frame energies 75-127 GeV over the sphere) the scan's
// envelope lies up to 12 % below the peak at small Q^2 for about a tenth
// of the rest-frame energies, and the Pauli test removes most events below
// Q^2 = 0.05 GeV^2; finer bins there.  (Without the Pauli test chi^2 is
// about 950.)
TEST(QeBoundDistribution, Q2FollowsTheTableIntegrandAt100GeV) {
  const qetab::Column col = qetab::column(2);
  const Edges edges = {0.0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.65,
                       0.8, 1.0,  1.25, 1.5, 2.0,  2.5, 3.5, 5.0, 1e9};
  const float e = 100.0f;
  const std::vector<double> nobs = generated_q2(kIpar, e, col, edges, kEvents100);
  std::vector<double> h, v;
  integrand_histogram(kIpar, e, col, edges, h, v);
  int ndf;
  const double chi2 = chi2_counts_vs_shape(nobs, h, v, ndf);
  std::printf("Q2 chi2 at 100 GeV = %.1f for %d degrees of freedom\n", chi2, ndf);
  ASSERT_GE(ndf, 12);
  EXPECT_LT(chi2, ndf + 5.0 * std::sqrt(2.0 * ndf));
}

} // namespace
