// The bound-nucleon quasi-elastic cross section per nucleon as the event
// generator defines it, integrated over the Fermi sphere, Q^2 and the lepton
// azimuth:
//
//   sigma(E) = < integral dQ2 dsigma/dQ2(E*, Q2) A(p, Q2, phi) >
//
// with the average over a uniformly filled Fermi sphere |p| <= pfmax and the
// azimuth phi = 6.283 u of the generator; E* is the neutrino energy in the
// nucleon's rest frame, dsigma/dQ2 and its Q^2 limits those of the free
// cross section, and A = 1 when the laboratory solution with the potentials
// exists and passes the Pauli test against the column's Fermi-surface
// momentum and the backward cut (the generator's own routines decide both).
// No flux factor: a nucleon of momentum p weighs with the free cross section
// at E*, as in the generator's map of Fermi momenta.
//
// Two integrators: weighted Monte Carlo (importance sampling in Q^2, the
// sphere restricted to the part above the rest-frame threshold), and nested
// quadrature with the azimuthal acceptance found by bisection, used to check
// the first.  Header-only: the table maker and the tests include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/mass.h"
#include "core/qe/qe.h"

namespace qetab {

// Nuclear parameters of one Fermi-surface column: a Fermi gas filled up to
// the column's momentum, bound by the kinetic energy at its surface.
struct Column {
  float pfsurf; // Pauli threshold, GeV/c
  float pfmax;  // radius of the Fermi sphere, GeV/c
  float vini;   // initial-state potential, GeV
  float vfin;   // final-state potential, GeV
};

inline Column column(int j) {
  Column c;
  c.pfsurf = qe_detail::table_pfsurf(j);
  c.pfmax = c.pfsurf;
  float mn;
  mcmassgv(2112, mn);
  c.vini =
      -(static_cast<float>(std::sqrt(static_cast<double>(mn * mn + c.pfsurf * c.pfsurf))) - mn);
  c.vfin = -0.0f;
  return c;
}

// Species 0-5 of the table.
inline int species_code(int s) {
  constexpr int kCodes[6] = {12, -12, 14, -14, 16, -16};
  return kCodes[s];
}

// xoshiro256** with splitmix64 seeding.
class Rng {
public:
  explicit Rng(uint64_t seed) {
    for (auto& w : s_) {
      seed += 0x9e3779b97f4a7c15ULL;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      w = z ^ (z >> 31);
    }
  }
  // Uniform in (0, 1).
  double uniform() {
    const uint64_t r = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return (static_cast<double>(r >> 11) + 0.5) * 0x1.0p-53;
  }

private:
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

// Kinematic set-up of one energy and flavour.
struct Setup {
  int ipar;
  float e;
  float min, mout, mlep; // initial nucleon, final nucleon, lepton (mass table)
  float mxs;             // lepton mass of the cross section
  float thr;             // rest-frame threshold of the bound kinematics
};

inline Setup setup(int ipar, float e) {
  Setup s;
  s.ipar = ipar;
  s.e = e;
  mcmassgv(ipar > 0 ? 2112 : 2212, s.min);
  mcmassgv(ipar > 0 ? 2212 : 2112, s.mout);
  mcmassgv(std::abs(ipar) - 1, s.mlep);
  s.mxs = qe_detail::lepton_mass(ipar, 0.0f);
  const int a = std::abs(ipar);
  s.thr = a == 12 ? 0.001f : a == 14 ? qe_detail::kThrMu : qe_detail::kThrTau;
  return s;
}

// Largest cosine (nucleon to neutrino) at momentum P that can give an
// event: the rest-frame energy E* = (E E_N - E p c)/m must be above
// threshold, and the invariant mass of the initial state with the
// potentials, (E + E_N + V_i - V_f)^2 - |k + p|^2, at least the final
// masses squared.  A margin covers the generator's single precision.
inline double cos_limit(const Setup& s, const Column& col, double p) {
  const double m = s.min, e = s.e;
  const double en = std::sqrt(p * p + m * m);
  const double w = e + en + col.vini - col.vfin;
  const double mf = static_cast<double>(s.mlep) + s.mout;
  if (p <= 0.0) return (e >= s.thr && w * w - e * e >= mf * mf) ? 1.0 : -2.0;
  const double c_thr = (en - static_cast<double>(s.thr) * m / e) / p;
  const double c_mass = (w * w - e * e - p * p - mf * mf) / (2.0 * e * p);
  return std::min(1.0, std::min(c_thr, c_mass) + 1e-4);
}

// Smallest momentum at which some direction can give an event (both limits
// grow with the momentum when the nucleon moves against the neutrino).
inline double p_limit(const Setup& s, const Column& col) {
  const double pfmax = col.pfmax;
  if (cos_limit(s, col, 0.0) >= -1.0) return 0.0;
  if (cos_limit(s, col, pfmax) < -1.0) return pfmax; // nothing possible
  double lo = 0.0, hi = pfmax;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (cos_limit(s, col, mid) >= -1.0 ? hi : lo) = mid;
  }
  return std::max(0.0, lo - 1e-4);
}

// The generator's acceptance of one configuration: 1 accepted, 0 not.
inline int accepted(const Setup& s, const Column& col, const float pf[3], float q2, float phi) {
  qe_detail::LabSolution sol;
  if (!qe_detail::lab_solve(s.e, pf, q2, phi, s.mlep, s.min, s.mout, col.vini, col.vfin, false,
                            sol))
    return 0;
  return qe_detail::lab_cuts(sol, s.mlep, col.pfsurf, true) == 0 ? 1 : 0;
}

// dsigma/dQ2 at the rest-frame energy ENSTOP, 0 outside the limits.
inline double dsig(const Setup& s, float enstop, float q2) {
  float q2min, q2max;
  qe_detail::q2_limits(enstop, s.mxs, q2min, q2max);
  if (q2min > q2 || q2 > q2max) return 0.0;
  return qe_detail::dsigma(enstop, s.ipar, q2, s.mxs);
}

// Q^2 mapping of one rest-frame energy: t in [0, 1] onto [lo, hi] by
// Q2 = lo + a ((1 + (hi - lo)/a)^t - 1), so that dQ2 = (Q2 - lo + a) L dt.
constexpr double kQ2Scale = 0.5; // a, GeV^2

struct Q2Map {
  double lo = 0.0, hi = 0.0, l = 0.0;
  bool ok = false;
  Q2Map(const Setup& s, float enstop) {
    float q2min, q2max;
    if (qe_detail::below_bound_threshold(enstop, s.ipar) ||
        !qe_detail::q2_limits(enstop, s.mxs, q2min, q2max) || !(q2max > 0.0f))
      return;
    lo = std::max(0.0f, q2min);
    hi = q2max;
    if (!(hi > lo)) return;
    l = std::log1p((hi - lo) / kQ2Scale);
    ok = true;
  }
  // Narrows the range to the Q^2 that energy and momentum conservation with
  // the potentials allow for the initial nucleon PF: the generator's
  // solution can exist only there.  A margin covers its tolerances.
  void restrict_to_lab(const Setup& s, const Column& col, const float pf[3]) {
    if (!ok) return;
    const double e = s.e, ml = s.mlep, mo = s.mout;
    const double p2 = static_cast<double>(pf[0]) * pf[0] + static_cast<double>(pf[1]) * pf[1];
    const double w = std::sqrt(p2 + static_cast<double>(s.min) * s.min) + col.vini - col.vfin;
    const double px = e + pf[0], py = pf[1];
    const double ss = (e + w) * (e + w) - px * px - py * py;
    const double meff2 = w * w - p2;
    if (!(ss > (ml + mo) * (ml + mo))) {
      ok = false;
      return;
    }
    const double rs = std::sqrt(ss);
    const double kcm = (ss - meff2) / (2.0 * rs);
    const double elcm = (ss + ml * ml - mo * mo) / (2.0 * rs);
    const double plcm = std::sqrt(std::max(0.0, elcm * elcm - ml * ml));
    const double margin = 1e-4 + 1e-5 * hi;
    lo = std::max(lo, 2.0 * kcm * (elcm - plcm) - ml * ml - margin);
    hi = std::min(hi, 2.0 * kcm * (elcm + plcm) - ml * ml + margin);
    if (!(hi > lo)) {
      ok = false;
      return;
    }
    l = std::log1p((hi - lo) / kQ2Scale);
  }
  double q2(double t) const { return lo + kQ2Scale * std::expm1(t * l); }
  double jacobian(double q2) const { return (q2 - lo + kQ2Scale) * l; }
};

// Piecewise-constant density in t: the mean of the shapes of dsigma/dQ2
// for nucleons at rest and at the edge of the Fermi sphere, mixed with a
// flat part.
struct Q2Proposal {
  static constexpr int kBins = 64;
  double cdf[kBins + 1];
  double dens[kBins];

  Q2Proposal(const Setup& s, double pfmax) {
    double mean[kBins] = {};
    int nshape = 0;
    for (int i = 0; i < 6; ++i) {
      // At rest, then at pfmax with cosines 1, 0.5, 0, -0.5, -1.
      const float p = i == 0 ? 0.0f : static_cast<float>(pfmax);
      const float c = i == 0 ? 1.0f : 1.0f - 0.5f * static_cast<float>(i - 1);
      const float sn = std::sqrt(std::max(0.0f, 1.0f - c * c));
      const float pf[3] = {p * c, p * sn, 0.0f};
      const float enstop = qe_detail::restframe_energy(s.e, pf, s.min);
      const Q2Map m(s, enstop);
      if (!m.ok) continue;
      double shape[kBins], sum = 0.0;
      for (int b = 0; b < kBins; ++b) {
        const double q2 = m.q2((b + 0.5) / kBins);
        shape[b] = std::max(0.0, qe_detail::dsigma(enstop, s.ipar, q2, s.mxs)) * m.jacobian(q2);
        sum += shape[b];
      }
      if (!(sum > 0.0)) continue;
      for (int b = 0; b < kBins; ++b) mean[b] += shape[b] / sum;
      ++nshape;
    }
    cdf[0] = 0.0;
    for (int b = 0; b < kBins; ++b) {
      const double flat = 1.0 / kBins;
      const double p = nshape > 0 ? 0.95 * mean[b] / nshape + 0.05 * flat : flat;
      dens[b] = p * kBins;
      cdf[b + 1] = cdf[b] + p;
    }
    for (double& c : cdf) c /= cdf[kBins];
  }

  // t for a uniform U, and the density there.
  double sample(double u, double& density) const {
    const int b = std::min<int>(
        kBins - 1, static_cast<int>(std::upper_bound(cdf, cdf + kBins + 1, u) - cdf) - 1);
    const double f = (u - cdf[b]) / (cdf[b + 1] - cdf[b]);
    density = dens[b];
    return (b + f) / kBins;
  }
};

struct Estimate {
  double value = 0.0; // 1e-38 cm^2
  double error = 0.0; // one standard deviation
  long samples = 0;
};

// Monte Carlo estimate for flavour IPAR at energy E and column COL: samples
// in blocks until the relative error is at most REL (or the absolute error
// at most ABS), with at least NMIN and at most NMAX samples.  Each sample
// averages NPHI azimuths spaced evenly from a random start.  RESTRICT
// samples only the momenta, cosines and Q^2 that conservation allows.
inline Estimate integrate_mc(int ipar, float e, const Column& col, uint64_t seed, double rel,
                             double abs, long nmin, long nmax, int nphi = 1, bool restrict = true) {
  const Setup s = setup(ipar, e);
  const Q2Proposal prop(s, col.pfmax);
  const double pmin = restrict ? p_limit(s, col) : 0.0;
  const double pmax = col.pfmax;
  // Share of the sphere's volume above pmin.
  const double vfrac = 1.0 - std::pow(pmin / pmax, 3.0);
  Estimate r;
  if (!(vfrac > 0.0)) return r;

  Rng rng(seed);
  double sum = 0.0, sum2 = 0.0;
  long n = 0;
  constexpr long kBlock = 4096;
  while (n < nmax) {
    for (long i = 0; i < kBlock; ++i) {
      const double u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform(), u4 = rng.uniform();
      double w = 0.0;
      // Momentum uniform in the volume of the shell [pmin, pmax], cosine
      // uniform below the threshold limit.
      const double p3 = pmin * pmin * pmin + u1 * (pmax * pmax * pmax - pmin * pmin * pmin);
      const float p = static_cast<float>(std::cbrt(p3));
      const double cmax = restrict ? cos_limit(s, col, p) : 1.0;
      if (cmax > -1.0) {
        const float c = static_cast<float>(-1.0 + u2 * (cmax + 1.0));
        const double cfrac = (cmax + 1.0) / 2.0;
        const float sn = std::fabs(c) >= 1.0f
                             ? 0.0f
                             : static_cast<float>(std::sqrt(1.0 - static_cast<double>(c) * c));
        const float pf[3] = {p * c, p * sn, 0.0f};
        const float enstop = qe_detail::restframe_energy(e, pf, s.min);
        Q2Map m(s, enstop);
        if (restrict) m.restrict_to_lab(s, col, pf);
        if (m.ok) {
          double dens;
          const float q2 = static_cast<float>(m.q2(prop.sample(u3, dens)));
          const double ds = dsig(s, enstop, q2);
          if (ds > 0.0) {
            int nacc = 0;
            for (int k = 0; k < nphi; ++k) {
              double v = u4 + static_cast<double>(k) / nphi;
              if (v >= 1.0) v -= 1.0;
              nacc += accepted(s, col, pf, q2, 6.283f * static_cast<float>(v));
            }
            w = ds * m.jacobian(q2) / dens * cfrac * vfrac * nacc / nphi;
          }
        }
      }
      sum += w;
      sum2 += w * w;
    }
    n += kBlock;
    const double mean = sum / n;
    const double var = std::max(0.0, sum2 / n - mean * mean);
    r.value = mean;
    r.error = std::sqrt(var / (n - 1));
    r.samples = n;
    if (n >= nmin && (r.error <= rel * std::fabs(mean) || r.error <= abs)) break;
  }
  return r;
}

// Gauss-Legendre nodes and weights on [-1, 1].
inline void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  x.resize(n);
  w.resize(n);
  for (int i = 0; i < n; ++i) {
    double z = std::cos(M_PI * (i + 0.75) / (n + 0.5));
    double dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = 0.0;
      for (int j = 1; j <= n; ++j) {
        const double p2 = p1;
        p1 = p0;
        p0 = ((2.0 * j - 1.0) * z * p1 - (j - 1.0) * p2) / j;
      }
      dp = n * (z * p0 - p1) / (z * z - 1.0);
      const double dz = p0 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-15) break;
    }
    x[i] = z;
    w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
  }
}

// Share of the azimuths phi in [0, pi] (the acceptance is even in phi)
// that the generator accepts: a scan of NSCAN intervals, each change of the
// acceptance located by bisection.
inline double azimuth_share(const Setup& s, const Column& col, const float pf[3], float q2,
                            int nscan) {
  const double pi = M_PI;
  const auto acc = [&](double phi) { return accepted(s, col, pf, q2, static_cast<float>(phi)); };
  double share = 0.0;
  double a = 0.0;
  int fa = acc(a);
  for (int i = 1; i <= nscan; ++i) {
    const double b = pi * i / nscan;
    const int fb = acc(b);
    if (fa == fb) {
      if (fa) share += b - a;
    } else {
      double lo = a, hi = b;
      for (int it = 0; it < 40; ++it) {
        const double mid = 0.5 * (lo + hi);
        (acc(mid) == fa ? lo : hi) = mid;
      }
      const double x = 0.5 * (lo + hi);
      share += fa ? x - a : b - x;
    }
    a = b;
    fa = fb;
  }
  return share / pi;
}

// Nested quadrature: NP Gauss points in momentum, NC in cosine, NQ panels of
// six points in t, NSCAN azimuth intervals.
inline double integrate_quadrature(int ipar, float e, const Column& col, int np, int nc, int nq,
                                   int nscan, bool restrict = false) {
  const Setup s = setup(ipar, e);
  const double pmin = restrict ? p_limit(s, col) : 0.0, pmax = col.pfmax;
  std::vector<double> xp, wp, xc, wc, xq, wq;
  gauss_legendre(np, xp, wp);
  gauss_legendre(nc, xc, wc);
  gauss_legendre(6, xq, wq);
  const double norm_p = 3.0 / (pmax * pmax * pmax);
  double total = 0.0;
  for (int ip = 0; ip < np; ++ip) {
    const double pd = 0.5 * (pmin + pmax) + 0.5 * (pmax - pmin) * xp[ip];
    const double wpd = 0.5 * (pmax - pmin) * wp[ip] * norm_p * pd * pd;
    const float p = static_cast<float>(pd);
    const double cmax = restrict ? cos_limit(s, col, p) : 1.0;
    if (!(cmax > -1.0)) continue;
    for (int ic = 0; ic < nc; ++ic) {
      const double cd = 0.5 * (cmax - 1.0) + 0.5 * (cmax + 1.0) * xc[ic];
      const double wcd = 0.5 * (cmax + 1.0) * wc[ic] * 0.5;
      const float c = static_cast<float>(cd);
      const float sn = static_cast<float>(std::sqrt(std::max(0.0, 1.0 - cd * cd)));
      const float pf[3] = {p * c, p * sn, 0.0f};
      const float enstop = qe_detail::restframe_energy(e, pf, s.min);
      Q2Map m(s, enstop);
      if (restrict) m.restrict_to_lab(s, col, pf);
      if (!m.ok) continue;
      double inner = 0.0;
      for (int iq = 0; iq < nq; ++iq) {
        for (int k = 0; k < 6; ++k) {
          const double t = (iq + 0.5 + 0.5 * xq[k]) / nq;
          const float q2 = static_cast<float>(m.q2(t));
          const double ds = dsig(s, enstop, q2);
          if (!(ds > 0.0)) continue;
          inner += 0.5 / nq * wq[k] * ds * m.jacobian(q2) * azimuth_share(s, col, pf, q2, nscan);
        }
      }
      total += wpd * wcd * inner;
    }
  }
  return total;
}

} // namespace qetab
