// The distributions of forced Rein-Sehgal nu_mu CC events on a nucleus of
// mass number A at energy E, from the differential integrated here, and the
// same observables taken from generated events.
//
// The integral uses the form factor's own structure: the pion direction
// enters dcohnerein only through exp(-b |t|), |t| = |q - p_pi|^2 with q of
// the massless-lepton relations and b = A^(2/3) / 0.11681389 GeV^-2.  Over
// a uniform direction |t| is uniform in [(q - p)^2, (q + p)^2] with density
// 1 / (2 q p) per unit cosine, so each (x, y) contributes
// K(x, y) exp(-b (t - t_min)) / (4 q p) on that range, K from one evaluation
// of the differential, divided by the width of the sampler's y range at x
// (a uniform y in that range weighs each x by its inverse).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh.h"

namespace coh_expect {

constexpr int kFine = 400;       // fine bins of every observable
constexpr double kLnSpan = 12.0; // ln(f / f_top) from -kLnSpan to 0

struct Shapes {
  double ttop = 0.25; // GeV^2; |t| above it in the last fine bin
  std::vector<double> y = std::vector<double>(kFine, 0.0), t = y, lnf = y;
  double total = 0.0; // mean of the differential over the sampler's trials
  double ysum = 0.0;  // the same weighted by y
  double ftop = 0.0;  // largest value on the grid, the scale of lnf
  double mean_y() const { return ysum / total; }
};

inline int ybin(double y) { return std::min(kFine - 1, std::max(0, static_cast<int>(y * kFine))); }
inline int tbin(double t, double ttop) {
  return std::min(kFine - 1, std::max(0, static_cast<int>(t / ttop * kFine)));
}
inline int lnbin(double l) {
  return std::min(kFine - 1, std::max(0, static_cast<int>((l + kLnSpan) / kLnSpan * kFine)));
}

// The integral of exp(-B s) over [0, D] in consecutive pieces: the first
// [0, S1), then of width H; ADD(j, value) receives piece j, and piece JMAX
// the rest.
template <class Add>
void split_exp(double b, double d, double s1, double h, int jmax, const Add& add) {
  const double q = std::exp(-b * h);
  double lo = 0.0, elo = 1.0;
  double hi = std::min(std::max(s1, 0.0), d);
  for (int j = 0;; ++j) {
    if (j >= jmax) hi = d;
    const double ehi = j > 0 && hi == lo + h ? elo * q : std::exp(-b * hi);
    add(j, (elo - ehi) / b);
    if (j >= jmax || hi >= d || ehi < 1e-300) break;
    lo = hi, elo = ehi;
    hi = std::min(lo + h, d);
  }
}

struct Masses {
  float pimass, mlep, am;
  Masses() {
    mcmassgv(211, pimass);
    mcmassgv(13, mlep);
    mcmassgv(2112, am);
  }
};

// The distributions in y, |t| and (with LNF) ln(f / ftop) of accepted
// trials at E on A, by a midpoint rule in y and log x and the |t| integral
// in closed form.
inline Shapes expected(float e, float atomn, double ttop, bool lnf = false) {
  const Masses m;
  Shapes ex;
  ex.ttop = ttop;
  const float a23 =
      static_cast<float>(std::pow(static_cast<double>(atomn), static_cast<double>(0.6666667f)));
  const double b = static_cast<double>(a23 * e * e / 0.11681389f) / (double(e) * e);
  const double ymin = double(m.pimass) / e, ytop = 1.0 - double(m.mlep) / e;
  // y = ymin + (ytop - ymin) u^2: fine steps at small y, where the
  // pion-nucleon inputs have their resonance structure.
  constexpr int kNy = 1500, kNx = 200;
  constexpr float kPi = 3.1415927f;
  struct Cell {
    double k, w, d; // K exp(-b tmin) scale, weight per unit K, |t| range
    double tmin, y;
  };
  std::vector<Cell> cells;
  cells.reserve(kNy * kNx / 2);
  for (int iy = 0; iy < kNy; ++iy) {
    const double uy = (iy + 0.5) / kNy;
    const double yd = ymin + (ytop - ymin) * uy * uy;
    const float y = static_cast<float>(yd);
    const double dy = 2.0 * uy * (ytop - ymin) / kNy;
    // x from the charged-current Q^2 minimum to the domain's edge.
    const double q2min = double(m.mlep) * m.mlep * y / (1.0 - y);
    const double xlo = q2min / (2.0 * m.am * e * y);
    const double xhi = std::min(1.0, 2.0 * e * (1.0 - y) / (m.am * y));
    if (!(xhi > xlo)) continue;
    const double lx = std::log(xhi / xlo);
    for (int ix = 0; ix < kNx; ++ix) {
      const float x = static_cast<float>(xlo * std::exp(lx * (ix + 0.5) / kNx));
      const double dx = x * lx / kNx;
      const double ax = double(m.am) * x / e, pe = double(m.pimass) / e;
      const double y2 = double(y) * y - pe * pe;
      const double alpha = y * (ax + 1.0) * std::sqrt(y2);
      const double d = std::fabs((1.0 - (0.5 * ax + 1.0) * y) * y2 * 2.0 * ax * y);
      const float zr = static_cast<float>(alpha / std::sqrt(alpha * alpha + d));
      const float fr = dcohnerein_point(e, x, y, zr, kPi, m.pimass, m.mlep, atomn, true);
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
      const double width = 1.0 / (1.0 + m.am * x / (2.0 * e)) - ymin;
      cells.push_back({fbest, 1.0 / (width * 4.0 * qq * pp * e2) * dx * dy, tmax - tmin, tmin, yd});
      ex.ftop = std::max(ex.ftop, fbest);
    }
  }
  const double ht = ttop / kFine, hl = kLnSpan / kFine / b; // bin widths in s = t - tmin
  for (const Cell& c : cells) {
    // exp(-b s), s = t - tmin in [0, c.d], over each fine bin of |t| and of
    // ln f = ln K - b s.
    double sum = 0.0;
    const int kt = tbin(c.tmin, ttop);
    split_exp(b, c.d, (kt + 1) * ht - c.tmin, ht, kFine - 1 - kt, [&](int j, double v) {
      ex.t[kt + j] += c.k * c.w * v;
      sum += v;
    });
    if (lnf) {
      const double l0 = std::log(c.k / ex.ftop);
      const int kl = lnbin(l0);
      const double s1 = (l0 - (-kLnSpan + kLnSpan * kl / kFine)) / b;
      split_exp(b, c.d, s1, hl, kl, [&](int j, double v) { ex.lnf[kl - j] += c.k * c.w * v; });
    }
    ex.y[ybin(c.y)] += c.k * c.w * sum;
    ex.total += c.k * c.w * sum;
    ex.ysum += c.y * c.k * c.w * sum;
  }
  return ex;
}

// The observables of one generated event (nework after necohvct, neutrino
// along +z at E): y = E_pi / E, |t| of the formula (q from Q^2 and nu by the
// massless-lepton relations, transverse part opposite to the lepton's; Q^2
// from the lepton angle as the generator set it, 1 - cos from the
// transverse momentum) and the differential at the event's x, y and pion
// direction.
struct Event {
  double y, t, f;
};

inline Event observe(float e, float atomn) {
  const Masses m;
  const float *l = nework.pne[2], *p = nework.pne[4];
  const double ed = e, ltx = l[0], lty = l[1], lz = l[2];
  const double lt = std::hypot(ltx, lty), lp = std::sqrt(lt * lt + lz * lz);
  const double pt = std::hypot(double(p[0]), double(p[1]));
  const double pp2 = pt * pt + double(p[2]) * p[2];
  const double epi = std::sqrt(pp2 + double(m.pimass) * m.pimass), y = epi / ed;
  const double one_minus_w = lt * lt / (lp * (lp + lz));
  const double q2 = 2.0 * ed * (ed - epi) * one_minus_w - double(m.mlep) * m.mlep;
  const double ql = ed * y + q2 / (2.0 * ed);
  const double qt = std::sqrt(std::max(0.0, q2 * (1.0 - y - q2 / (4.0 * ed * ed))));
  const double dx = -qt * ltx / lt - p[0], dy = -qt * lty / lt - p[1], dz = ql - p[2];
  // The pion's polar cosine and its azimuth from the lepton's (the
  // generator's azimuths are measured from the y axis about +z).
  const double pz = p[2] / std::sqrt(pp2);
  const double phi = std::atan2(double(p[0]), double(p[1])) - std::atan2(ltx, lty);
  const double x = q2 / (2.0 * m.am * ed * y);
  const float f =
      dcohnerein_point(e, static_cast<float>(x), static_cast<float>(y), static_cast<float>(pz),
                       static_cast<float>(phi), m.pimass, m.mlep, atomn, true);
  return {y, dx * dx + dy * dy + dz * dz, f};
}

// Edges (in fine bins) of N groups of about equal expected content.
inline std::vector<int> groups(const std::vector<double>& h, int n) {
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

// Pearson chi-square of the counts N (fine bins; bin k starts at
// X0 + k STEP) against the shape H, grouped in NG groups of equal expected
// content; prints the groups.  NDF is the number of groups less one.
inline double chi2(const std::vector<double>& n, const std::vector<double>& h, int ng, double x0,
                   double step, int& ndf) {
  const std::vector<int> edge = groups(h, ng);
  double nt = 0.0, ht = 0.0;
  for (int k = 0; k < kFine; ++k) nt += n[k], ht += h[k];
  double c = 0.0;
  ndf = static_cast<int>(edge.size()) - 2;
  for (size_t g = 0; g + 1 < edge.size(); ++g) {
    double ngr = 0.0, hg = 0.0;
    for (int k = edge[g]; k < edge[g + 1]; ++k) ngr += n[k], hg += h[k];
    const double mu = nt * hg / ht;
    c += (ngr - mu) * (ngr - mu) / mu;
    std::printf("  [%.4g, %.4g): %5.0f events, %7.1f expected\n", x0 + edge[g] * step,
                x0 + edge[g + 1] * step, ngr, mu);
  }
  return c;
}

} // namespace coh_expect
