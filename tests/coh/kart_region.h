// The region of Kartavtsev coherent events, written out from the limits
// themselves and apart from the generator's box: Q2 from the smallest Q2
// at W_min to 0.2 GeV^2; nu from max(3 sqrt(Q2), nu(W_min)) up to where a
// lepton of its mass still has a cosine in [-1, 1]; |t| from |t|min to
// 0.05 GeV^2 and where a pion of energy nu has a cosine about q in
// [-1, 1]; nucleus mass 8 (m_p + m_n).  With the differential over it:
// the distributions a sampler must give.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh.h"
#include "tests/support/support.h"

namespace kart_region {

// One current and energy.
struct Setup {
  float e, pimass, mlep;
  bool cc;
  double ma, wmin, q2min;
  double q2top; // Q2 reached below nu = E: min(0.2, (E/3)^2), the top of the Q2 bins
};

// Nu_mu or nu_e CC (LEPTON 13 or 11) or NC (0) at E.  Leaves the records
// as the generator sets them for that current.
inline Setup setup(float e, int lepton) {
  Setup s{};
  s.e = e;
  s.cc = lepton != 0;
  float mp, mn;
  mcmassgv(2212, mp);
  mcmassgv(2112, mn);
  mcmassgv(s.cc ? 211 : 111, s.pimass);
  s.mlep = 0.0f;
  if (s.cc) mcmassgv(lepton, s.mlep);
  const float ma = 8.0f * (mp + mn);
  s.ma = ma;
  s.wmin = (s.ma + s.pimass) * (s.ma + s.pimass);
  // The smallest Q2 at W_min from the routine of the limits, with a
  // composition whose mass is 8 (m_p + m_n).
  const VesktargetRecord keep = vesktarget;
  vesktarget = {8, 8, 0, 16};
  nework.modene = s.cc ? 16 : 36;
  nework.ipne[2] = s.cc ? lepton : 14;
  nework.ipne[4] = s.cc ? 211 : 111;
  const float s2 = ma * ma + 2.0f * ma * e;
  const float w2 = (ma + s.pimass) * (ma + s.pimass);
  s.q2min = std::max(0.0f, cohkartq2min(s2, w2));
  s.q2top = std::min(0.2, double(e) * e / 9.0);
  vesktarget = keep;
  return s;
}

// Whether (Q2, NU, T) lies in the region.
inline bool inside(const Setup& s, double q2, double nu, double t) {
  if (!(q2 >= s.q2min && q2 <= 0.2)) return false;
  if (!(nu >= 3.0 * std::sqrt(q2) && nu >= (s.wmin + q2 - s.ma * s.ma) / (2.0 * s.ma)))
    return false;
  const double el = s.e - nu, ml = s.mlep;
  if (!(el >= ml)) return false;
  const double pl = std::sqrt(el * el - ml * ml);
  if (pl == 0.0) return false;
  // 1 - cos of the lepton, Q2 = 2E (E' - p' cos) - m^2, with E' - p' =
  // m^2 / (E' + p') (no cancellation at high energy).
  const double ul = (q2 + ml * ml - 2.0 * s.e * ml * ml / (el + pl)) / (2.0 * s.e * pl);
  if (!(ul >= 0.0 && ul <= 2.0)) return false;
  const double tmin =
      std::fabs(cohkarttmin(static_cast<float>(q2), static_cast<float>(nu))); // nucleus M_A
  if (!(t >= tmin && t <= 0.05)) return false;
  // 1 - cos of the pion about q, t = |q|^2 + |p|^2 - 2 |q| |p| cos, with
  // |q| - |p| = (Q2 + m_pi^2) / (|q| + |p|).
  const double mp = s.pimass;
  const double pp = std::sqrt(nu * nu - mp * mp), qq = std::sqrt(nu * nu + q2);
  const double d = (q2 + mp * mp) / (qq + pp);
  const double up = (t - d * d) / (2.0 * qq * pp);
  return up >= 0.0 && up <= 2.0;
}

// The differential at a point of the region, 0 outside.
inline double value(const Setup& s, double q2, double nu, double t) {
  if (!inside(s, q2, nu, t)) return 0.0;
  return dcohnekart_point(s.e, static_cast<float>(q2), static_cast<float>(nu),
                          static_cast<float>(t), s.pimass, s.mlep, s.cc);
}

// Distributions of Q2 and nu under the differential over the region, by
// weighted sampling of N points uniform in Q2 and |t| and in ln nu (from
// nu(W_min) at the smallest Q2 to E), in NB bins each of Q2 in [0, q2top]
// and nu in [0, E]; V the variances of the sums; TOTAL the integral
// d(sigma)/dQ2 dnu d|t| over the region.  WEIGHTED (if given) gets the
// same with the differential weighed by Q2 / (nu^2 |q| |p_pi|), as trials
// uniform in x and in the pion direction weigh it.
struct Shapes {
  std::vector<double> q2, vq2, nu, vnu;
  double total = 0.0;
  explicit Shapes(int nb) : q2(nb, 0.0), vq2(q2), nu(q2), vnu(q2) {}
  void add(int bq, int bn, double w) {
    q2[bq] += w, vq2[bq] += w * w;
    nu[bn] += w, vnu[bn] += w * w;
    total += w;
  }
};

inline Shapes shapes(const Setup& s, long n, int nb, unsigned seed, Shapes* weighted = nullptr) {
  Shapes h(nb);
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double nulo = (s.wmin + s.q2min - s.ma * s.ma) / (2.0 * s.ma);
  const double lr = std::log(double(s.e) / nulo);
  for (long i = 0; i < n; ++i) {
    const double q2 = s.q2min + u(gen) * (0.2 - s.q2min);
    const double nu = nulo * std::exp(u(gen) * lr);
    const double t = 0.05 * u(gen);
    const double f = value(s, q2, nu, t);
    if (!(f > 0.0)) continue;
    const int bq = std::min(nb - 1, static_cast<int>(q2 / s.q2top * nb));
    const int bn = std::min(nb - 1, static_cast<int>(nu / s.e * nb));
    h.add(bq, bn, f * nu); // density of ln nu
    if (weighted) {
      const double pp = std::sqrt(nu * nu - double(s.pimass) * s.pimass);
      weighted->add(bq, bn, f * nu * q2 / (nu * nu * std::sqrt(nu * nu + q2) * pp));
    }
  }
  const double vol = (0.2 - s.q2min) * lr * 0.05 / n;
  h.total *= vol;
  if (weighted) weighted->total *= vol;
  return h;
}

// Unit factor of the Kartavtsev tables: table value = factor x integral of
// the differential, before the correction through the given rows
// (data/README-coh.md).
constexpr double kTableFactor = 0.00989991;

// Integral of the differential over the region at E by N points uniform in
// the generator's box, what the sampler reaches; ERR its standard error.
inline double reach(float e, int lepton, long n, double& err) {
  err = 0.0;
  const Setup s = setup(e, lepton);
  CohKartBox b;
  if (cohkart_box(e, s.pimass, s.mlep, lepton != 0, b) != kCohKartOpen) return 0.0;
  std::mt19937_64 gen(97);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  double sum = 0.0, sum2 = 0.0;
  for (long i = 0; i < n; ++i) {
    double q2, nu, t;
    cohkart_point(b, u(gen), u(gen), u(gen), q2, nu, t);
    const double f = value(s, q2, nu, t);
    sum += f, sum2 += f * f;
  }
  const double vol = (b.q2hi - b.q2lo) * b.h * (b.thi - b.tlo);
  const double mean = sum / n;
  err = vol * std::sqrt(std::max(0.0, sum2 / n - mean * mean) / n);
  return vol * mean;
}

// The integrals the Kartavtsev tables were made from (before the unit
// factor and the correction), per table entry (1..371): e, mu, tau, NC.
inline std::vector<std::array<double, 4>> stored_integrals() {
  std::vector<std::array<double, 4>> v(kCohTableSize + 1, {0.0, 0.0, 0.0, 0.0});
  std::FILE* f = std::fopen(source_path("data/coh-integrals.txt").c_str(), "r");
  if (!f) return v;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    double c[18];
    int n = 0;
    for (char* p = line; n < 18;) {
      char* end;
      c[n] = std::strtod(p, &end);
      if (end == p) break;
      p = end, ++n;
    }
    if (n < 10) continue;
    const int k = static_cast<int>(c[0]);
    if (k >= 1 && k <= kCohTableSize) v[k] = {c[6], c[7], c[8], c[9]};
  }
  std::fclose(f);
  return v;
}

} // namespace kart_region
