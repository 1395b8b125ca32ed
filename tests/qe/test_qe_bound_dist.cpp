// The Q^2 distribution of generated bound quasi-elastic events against the
// integrand the bound cross-section table is made from: the free
// dsigma/dQ^2 at the neutrino energy in the nucleon's rest frame, averaged
// over the Fermi sphere, times the generator's own acceptance of the
// laboratory solution.  This checks the Q^2 draw at E*, the momentum weight
// of the Q^2 acceptance (without it a rejected Q^2 that redraws the Fermi
// momentum leaves each momentum weighted by its hit-or-miss efficiency, and
// the events fall about 10 % short at 1.1-1.5 GeV^2), the laboratory
// solution and the cuts.  The same at 100 GeV, and at 200 GeV on a sphere
// where the weight's bound from the scan's envelope falls 26 % short at its
// top, split by the Fermi momentum's place on the sphere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/base/mass.h"
#include "core/qe/qe.h"
#include "core/base/records.h"
#include "deps/cern/ranlux.h"
#include "tests/support/qe_event.h"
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
#ifdef __SANITIZE_ADDRESS__
constexpr int kEvents200 = 12000; // an event takes some 900 tries
#else
constexpr int kEvents200 = 60000;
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

// Bin of an event: Fermi momentum P (GeV/c) at cosine C to the neutrino,
// Q2 (GeV^2).
using Binning = std::function<int(float p, float c, double q2)>;

Binning q2_binning(const Edges& e) {
  return [e](float, float, double q2) { return bin_of(e, q2); };
}

// Expected histogram (unnormalised) in NB bins and the variance of each
// bin, by weighted sampling of the table's integrand for column COL.
void integrand_histogram(int ipar, float e, const qetab::Column& col, int nb, const Binning& bin,
                         std::vector<double>& h, std::vector<double>& v) {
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
    const int b = bin(p, c, q2);
    h[b] += w;
    v[b] += w * w;
  }
}

// Histogram of EVENTS bound events on the column's nucleus in NB bins, Q^2
// from the neutrino and lepton four-momenta, the Fermi momentum from the
// target entry.
std::vector<double> generated(int ipar, float e, const qetab::Column& col, int nb,
                              const Binning& bin, int events) {
  std::vector<double> nobs;
  nenupr.pfsurf = col.pfsurf;
  nenupr.pfmax = col.pfmax;
  nenupr.vnuini = col.vini;
  nenupr.vnufin = col.vfin;
  veskcard.nepauflg = 0;
  float mlep;
  mcmassgv(std::abs(ipar) - 1, mlep);
  nobs.assign(nb, 0.0);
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
      const QeEventObs o = qe_event_obs(mlep);
      nobs[bin(static_cast<float>(o.p), static_cast<float>(o.c), o.q2)] += 1.0;
    }
  });
  EXPECT_EQ(failures, 0);
  return nobs;
}

// EVENTS generated events against the integrand in NB bins, and chi^2.
struct Spectrum {
  std::vector<double> nobs, h, v; // events; integrand and its variance
  double chi2 = 0.0;
  int ndf = 0;
};

Spectrum spectrum(int ipar, float e, const qetab::Column& col, int nb, const Binning& bin,
                  int events) {
  Spectrum s;
  s.nobs = generated(ipar, e, col, nb, bin, events);
  integrand_histogram(ipar, e, col, nb, bin, s.h, s.v);
  s.chi2 = chi2_counts_vs_shape(s.nobs, s.h, s.v, s.ndf);
  return s;
}

Spectrum q2_spectrum(int ipar, float e, const qetab::Column& col, const Edges& edges, int events) {
  return spectrum(ipar, e, col, static_cast<int>(edges.size()) - 1, q2_binning(edges), events);
}

// 5 standard deviations of the chi^2 distribution above its mean.
double chi2_limit(int ndf) { return ndf + 5.0 * std::sqrt(2.0 * ndf); }

constexpr int kIpar = 14;
constexpr float kE = 1.0f;

TEST(QeBoundDistribution, Q2FollowsTheTableIntegrand) {
  const qetab::Column col = qetab::column(2); // 0.225 GeV/c, oxygen
  ASSERT_NEAR(col.pfsurf, 0.225f, 1e-6f);
  const Spectrum s = q2_spectrum(kIpar, kE, col, uniform_edges(), kEvents);
  std::printf("Q2 chi2 = %.1f for %d degrees of freedom\n", s.chi2, s.ndf);
  ASSERT_GE(s.ndf, 8);
  // Q^2 accepted at the laboratory energy instead of E* gives chi^2 of 270
  // with 2e4 events; the acceptance without the momentum weight gives about
  // 80 with 1.2e5 events.
  EXPECT_LT(s.chi2, chi2_limit(s.ndf));
}

// At 100 GeV (rest-frame energies 75-127 GeV over the sphere) the Pauli
// test removes most events below Q^2 = 0.05 GeV^2; finer bins there.
// (Without the Pauli test chi^2 is about 950.)
TEST(QeBoundDistribution, Q2FollowsTheTableIntegrandAt100GeV) {
  const qetab::Column col = qetab::column(2);
  const Edges edges = {0.0, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.65,
                       0.8, 1.0,  1.25, 1.5, 2.0,  2.5, 3.5, 5.0, 1e9};
  const Spectrum s = q2_spectrum(kIpar, 100.0f, col, edges, kEvents100);
  std::printf("Q2 chi2 at 100 GeV = %.1f for %d degrees of freedom\n", s.chi2, s.ndf);
  ASSERT_GE(s.ndf, 12);
  EXPECT_LT(s.chi2, chi2_limit(s.ndf));
}

// At 200 GeV the antineutrino's envelope scan misses the peak of
// dsigma/dQ^2 at small Q^2 for many rest-frame energies (whether its first
// Q^2 points count as physical turns on rounding).  The acceptance's
// envelope cancels against the momentum weight, but the weight's bound W
// taken from the scan at the map's corners lies below what the weight
// needs where the top corner's scan misses: on a sphere of 0.231 GeV/c, 26
// % below it, so that the acceptance exceeded 1 (and the weight was
// capped) over much of the sphere's side against the neutrino.  The events
// whose nucleon moved against the neutrino (Fermi momentum above 0.6
// pfmax, cosine below -0.4: a quarter of them) came out 4 % short of the
// integrand (5 standard deviations with 60 000 events); the bound is
// raised for this build now.  The Q^2 spectrum inside and outside that
// part of the sphere, and its share.
TEST(QeBoundDistribution, Q2AgainstTheNeutrinoAt200GeV) {
  constexpr int ipar = -14;
  constexpr float e = 200.0f, pf = 0.231f;
  qetab::Column col;
  col.pfsurf = col.pfmax = pf;
  float mn;
  mcmassgv(2212, mn);
  col.vini = -(static_cast<float>(std::sqrt(static_cast<double>(mn * mn + pf * pf))) - mn);
  col.vfin = -0.0f;
  const Edges q2e = {0.0, 0.05, 0.1, 0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.5, 1e9};
  const int nq = static_cast<int>(q2e.size()) - 1;
  const auto top = [&](float p, float c) { return p > 0.6f * pf && c < -0.4f; };
  const Binning bin = [&](float p, float c, double q2) {
    return (top(p, c) ? nq : 0) + bin_of(q2e, q2);
  };
  const Spectrum s = spectrum(ipar, e, col, 2 * nq, bin, kEvents200);
  EXPECT_TRUE(qe_detail::momentum_bound_raised());
  double n = 0.0, nt = 0.0, ht = 0.0, htop = 0.0, vt = 0.0, vtop = 0.0;
  for (int b = 0; b < 2 * nq; ++b) {
    n += s.nobs[b], ht += s.h[b], vt += s.v[b];
    if (b >= nq) nt += s.nobs[b], htop += s.h[b], vtop += s.v[b];
  }
  const double fobs = nt / n, fexp = htop / ht;
  const double var = fexp * (1.0 - fexp) / n +
                     (vtop * (1.0 - fexp) * (1.0 - fexp) + (vt - vtop) * fexp * fexp) / (ht * ht);
  std::printf("Q2 chi2 at 200 GeV = %.1f for %d degrees of freedom; %.4f of the events against "
              "the neutrino, integrand %.4f +- %.4f\n",
              s.chi2, s.ndf, fobs, fexp, std::sqrt(var));
  ASSERT_GE(s.ndf, 15);
  EXPECT_LT(s.chi2, chi2_limit(s.ndf));
  EXPECT_LT(std::fabs(fobs - fexp), 4.0 * std::sqrt(var));
}

} // namespace
