// Builds the eight coherent-pion total cross-section tables (371 energies
// each) by integrating the Rein-Sehgal and Kartavtsev differential cross
// sections over their kinematic ranges, fits one unit factor per model to the
// reference rows, corrects the tables through the given rows by a smooth ratio
// in ln E, and writes core/coh/coh_tables.cpp, data/coh-integrals.txt (the
// uncorrected integrals) and data/README-coh.md.
//
// Usage: make_coh_tables [REPO_ROOT] [--stored | --recheck STEP | --kartavtsev]
//                        [--threads N]   (REPO_ROOT default ".")
//   --stored:  skip the integration and read the integrals from
//              data/coh-integrals.txt (seconds instead of minutes).
//   --recheck: like --stored, and first integrate again every Rein-Sehgal
//              entry and the Kartavtsev entries 1, 1 + STEP, 1 + 2 STEP, ...
//              at the working resolution; any that differs from the stored
//              value (to the last bit) is listed and the program exits 1.
//   --kartavtsev: integrate the Kartavtsev tables only and keep the stored
//              Rein-Sehgal integrals.
//   --threads N: N threads (default one per core).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh.h"

namespace {

// ---- Gauss-Legendre rules ---------------------------------------------------

struct Rule {
  std::vector<double> x, w;
  explicit Rule(int n) : x(n), w(n) {
    for (int i = 0; i < (n + 1) / 2; ++i) {
      double z = std::cos(M_PI * (i + 0.75) / (n + 0.5)), z1, pp;
      do {
        double p1 = 1.0, p2 = 0.0;
        for (int j = 1; j <= n; ++j) {
          const double p3 = p2;
          p2 = p1;
          p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
        }
        pp = n * (z * p1 - p2) / (z * z - 1.0);
        z1 = z;
        z = z1 - p1 / pp;
      } while (std::fabs(z - z1) > 1e-15);
      x[i] = -z, x[n - 1 - i] = z;
      w[i] = w[n - 1 - i] = 2.0 / ((1.0 - z * z) * pp * pp);
    }
  }
  // Integral of F over [A, B] split into PANELS equal panels.
  template <class F>
  double integ(F&& f, double a, double b, int panels = 1) const {
    if (!(b > a)) return 0.0;
    double s = 0.0;
    const double h = (b - a) / panels;
    for (int p = 0; p < panels; ++p) {
      const double c = a + (p + 0.5) * h, r = 0.5 * h;
      for (size_t i = 0; i < x.size(); ++i) s += w[i] * r * f(c + r * x[i]);
    }
    return s;
  }
};

// ---- Rein-Sehgal ---------------------------------------------------------------

constexpr double kM = 0.939566; // nucleon mass of the Rein-Sehgal kinematics

struct ReinCase {
  double pimass, mlep, atomn;
  bool cc;
};

double rs_sin(double t) {
  float s;
  necrosin(static_cast<float>(t), s);
  return s;
}
double rs_sto(double t) {
  float s;
  necrosto(static_cast<float>(t), s);
  return s;
}
double rs_r(double t, double epi, double st) {
  float r;
  negetr(static_cast<float>(t), static_cast<float>(epi), static_cast<float>(st), r);
  return r;
}

// The Rein-Sehgal differential at (E, x, y) integrated over the pion
// direction.  The exponent of the differential is -b(|t| + m_pi^2) + t3 with
// |t| = |q - p_pi|^2 of massless-lepton kinematics, so the integral over the
// pion's solid angle is analytic; the -20 cut bounds |t| from above.  The
// factors that depend on E and y alone are computed once per y (the inner
// integral runs over x at fixed y).
struct ReinAtY {
  double e, y;
  const ReinCase* c;
  bool open = false;       // y above the pion threshold
  double ymax = 0.0, q2min = 0.0, q2max = 0.0;
  double b = 0.0, fy = 0.0; // slope of |t|; front factor times (1 - y)
  double nu = 0.0, pp = 0.0, thi_y = 0.0, angy = 0.0, dsdt = 0.0;

  ReinAtY(double e_, double y_, const ReinCase& c_) : e(e_), y(y_), c(&c_) {
    const double pim = c_.pimass;
    if (y < pim / e) return;
    open = true;
    if (c_.cc) {
      ymax = 1.0 - c_.mlep / e;
      q2min = c_.mlep * c_.mlep * y / (1.0 - y), q2max = ymax * 2.0 * kM * e;
    }
    b = std::pow(c_.atomn, 0.6666667) / 0.11681389;
    double fr = c_.atomn * pim * 8.9719165e-8;
    fr = fr * fr * kM;
    const double front =
        e * e * e * fr * 0.8649 / 9.869605 / 2.2987563e-6 * std::exp(b * pim * pim) * 1e12;
    fy = front * (1.0 - y);
    nu = e * y;
    pp = std::sqrt(std::max(0.0, nu * nu - pim * pim));
    const double tkin = nu - pim;
    const double t3 = std::pow(c_.atomn, 1.0 / 3.0) * 9.0 * rs_sin(tkin) / (-50.265484);
    thi_y = (20.0 + t3) / b - pim * pim;
    angy = M_PI / (e * e) * std::exp(t3 - b * pim * pim);
    const double st = rs_sto(tkin), r = rs_r(tkin, nu, st);
    dsdt = st * st * 0.25 * (r * r + 1.0) / 12.566371;
  }

  double at(double x) const {
    if (!open || y > 1.0 / (x * kM / (2.0 * e) + 1.0)) return 0.0;
    const double pim = c->pimass;
    double corr = 1.0;
    if (c->cc) {
      if (y > ymax) return 0.0;
      const double q2 = 2.0 * kM * e * x * y;
      if (q2 < q2min || q2 > q2max) return 0.0;
      const double d = pim * pim + q2;
      corr = 1.0 - q2min / (2.0 * d) + y * 0.25 * q2min * (q2 - q2min) / (d * d);
    }
    const double q2 = 2.0 * kM * e * x * y;
    const double qq = std::sqrt(nu * nu + q2);
    const double tlo = (qq - pp) * (qq - pp);
    const double thi = std::min((qq + pp) * (qq + pp), thi_y);
    if (!(thi > tlo)) return 0.0;
    const double ang = angy * (std::exp(-b * tlo) - std::exp(-b * thi)) / b;
    return fy / ((q2 + 1.0) * (q2 + 1.0)) * ang * dsdt * corr;
  }
};

double rs_angular(double e, double x, double y, const ReinCase& c) {
  return ReinAtY(e, y, c).at(x);
}

// Total Rein-Sehgal cross section at E in the unit of the differential:
// pion kinetic energy outside (split at every kink of the pion-nucleon
// inputs), ln(Q2 + 1e-4) inside.
double rs_total(double e, const ReinCase& c, int order) {
  const Rule g(order);
  const double yhi = c.cc ? 1.0 - c.mlep / e : 1.0;
  const double tmax = e * yhi - c.pimass;
  if (!(tmax > 0.0)) return 0.0;
  std::vector<double> bp = {0.0};
  for (double v : {0.72, 1.08, 1.48, 2.15, 3.58, 4.62, 5.3, 6.43, 7.1}) bp.push_back(v / 3.56);
  for (double v : {0.9, 2.05, 2.42, 2.85, 3.5, 4.22, 5.3, 6.98}) bp.push_back(v / 3.5400002);
  for (double v : {0.13, 0.28, 0.8, 2.4, 4.9, 4.99, 5.0}) bp.push_back(v);
  for (double v = 10.0; v < tmax; v *= 2.0) bp.push_back(v);
  bp.push_back(tmax);
  std::sort(bp.begin(), bp.end());
  double tot = 0.0;
  for (size_t i = 0; i + 1 < bp.size() && bp[i] < tmax; ++i) {
    const double a = bp[i], bb = std::min(bp[i + 1], tmax);
    tot += g.integ(
        [&](double tk) {
          const double y = (tk + c.pimass) / e;
          const double q2lo = c.cc ? c.mlep * c.mlep * y / (1.0 - y) : 0.0;
          const double q2hi = 4.0 * e * e * (1.0 - y);
          if (!(q2hi > q2lo)) return 0.0;
          const double cst = 1e-4;
          const ReinAtY at_y(e, y, c);
          return g.integ(
                     [&](double u) {
                       const double q2 = std::exp(u) - cst;
                       const double x = q2 / (2.0 * kM * e * y);
                       return (q2 + cst) / (2.0 * kM * e * y) * at_y.at(x);
                     },
                     std::log(q2lo + cst), std::log(q2hi + cst), 16) /
                 e;
        },
        a, bb, 2);
  }
  return tot;
}

// Check of the analytic angular integral against the library's
// dcohnerein integrated numerically over the pion
// direction (polar angle about q in |t|, azimuth about q).
double rs_check_ratio(double e, double x, double y, const ReinCase& c) {
  const double b = std::pow(c.atomn, 0.6666667) / 0.11681389;
  const double q2 = 2.0 * kM * e * x * y, nu = e * y;
  const double qq = std::sqrt(nu * nu + q2), pp = std::sqrt(nu * nu - c.pimass * c.pimass);
  const double ql = e * y * (1.0 + kM * x / e),
               qt = std::sqrt(std::max(0.0, q2 * (1.0 - (kM * x / (2.0 * e) + 1.0) * y)));
  const double qh[3] = {-qt / qq, 0.0, ql / qq}, e1[3] = {ql / qq, 0.0, qt / qq},
               e2[3] = {0.0, 1.0, 0.0};
  const double tlo = (qq - pp) * (qq - pp), thi = std::min((qq + pp) * (qq + pp), tlo + 40.0 / b);
  const Rule g(16);
  const int nphi = 720;
  const double num = g.integ(
      [&](double tau) {
        double cs = (qq * qq + pp * pp - tau) / (2.0 * qq * pp);
        cs = std::clamp(cs, -1.0, 1.0);
        const double sn = std::sqrt(1.0 - cs * cs);
        double acc = 0.0;
        for (int k = 0; k < nphi; ++k) {
          const double ph = 2.0 * M_PI * (k + 0.5) / nphi;
          double n[3];
          for (int j = 0; j < 3; ++j)
            n[j] = cs * qh[j] + sn * (std::cos(ph) * e1[j] + std::sin(ph) * e2[j]);
          double phi = std::atan2(n[1], n[0]);
          if (phi < 0.0) phi += 2.0 * M_PI;
          acc += dcohnerein_point(static_cast<float>(e), static_cast<float>(x),
                                  static_cast<float>(y), static_cast<float>(n[2]),
                                  static_cast<float>(phi), static_cast<float>(c.pimass),
                                  static_cast<float>(c.mlep), static_cast<float>(c.atomn), c.cc);
        }
        return acc * 2.0 * M_PI / nphi / (2.0 * qq * pp);
      },
      tlo, thi, 20);
  return num / rs_angular(e, x, y, c);
}

// ---- Kartavtsev ------------------------------------------------------------------

struct KartSetup {
  double e, pim, ml;
  bool cc;
  CohKartBox box; // the generator's region at E
};

// Integral of fndsigmapidt over [LO, HI] at pion energy NU: the table is
// log-linear between its nodes (and extrapolated outside), so each piece is
// an exponential integrated exactly.
double dsdt_integral(double nu, double lo, double hi) {
  if (!(hi > lo)) return 0.0;
  const double* t;
  int n;
  fndsigmapidt_nodes(nu, &t, &n);
  // Piece edges: (-inf, t2), [t2, t3), ..., [t(n-1), inf).
  std::vector<double> edges = {lo};
  for (int i = 1; i <= n - 2; ++i) {
    if (t[i] > lo && t[i] < hi) edges.push_back(t[i]);
  }
  edges.push_back(hi);
  double s = 0.0;
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const double a = edges[i], b = edges[i + 1];
    const double fa = fndsigmapidt(nu, a), fb = fndsigmapidt(nu, 0.5 * (a + b));
    const double slope = std::log(fb / fa) / (0.5 * (b - a));
    if (std::fabs(slope * (b - a)) < 1e-9) {
      s += fa * (b - a);
    } else {
      s += fa * std::expm1(slope * (b - a)) / slope;
    }
  }
  return s;
}

// True where (Q2, nu) lies in the region the generator samples (its own
// limits, cohkart_window and cohkart_t_limits) and the differential is
// positive; [TLO, THI] receives the |t| limits and F the differential at
// |t| = TLO.
bool kart_inside(const KartSetup& k, double nu, double q2, double& tlo, double& thi, float& f) {
  float tmin;
  if (!cohkart_window(k.box, q2, nu, tmin)) return false;
  cohkart_t_limits(k.box, q2, nu, tmin, tlo, thi);
  if (!(thi > tlo)) return false;
  f = dcohnekart_point(static_cast<float>(k.e), static_cast<float>(q2), static_cast<float>(nu),
                       static_cast<float>(tlo), static_cast<float>(k.pim),
                       static_cast<float>(k.ml), k.cc);
  return f > 0.0f;
}

// d(sigma)/dQ2 dnu integrated over the |t| limits.
double kart_tint(const KartSetup& k, double nu, double q2) {
  double tlo, thi;
  float fpt;
  if (!kart_inside(k, nu, q2, tlo, thi, fpt)) return 0.0;
  const float fnu = static_cast<float>(nu);
  const float ft = static_cast<float>(tlo);
  const double f = fpt;
  return f / fndsigmapidt(fnu, ft) * dsdt_integral(nu, tlo, thi);
}

// The point of [LO, HI] (ln Q2) where OK changes from true at LO to false
// at HI, by bisection.
template <class F>
double kart_edge(F&& ok, double lo, double hi) {
  for (int it = 0; it < 60; ++it) {
    const double m = 0.5 * (lo + hi);
    if (ok(m))
      lo = m;
    else
      hi = m;
  }
  return lo;
}

// The ln Q2 range at NU where the nu limits of the region hold, found on
// the region's own limits: nu(Q2)min rises with Q2, the lepton's largest
// energy transfer rises to its top at Q2 = 2 E m - m^2 and falls beyond.
// False where there is none.
bool kart_u_range(const KartSetup& k, double nu, double& ulo, double& uhi) {
  const CohKartBox& bx = k.box;
  ulo = std::log(std::max(bx.q2lo, 1e-12)), uhi = std::log(bx.q2hi);
  const auto below_numin = [&](double u) { return cohkart_numin(bx, std::exp(u)) <= nu; };
  const auto below_numax = [&](double u) { return cohkart_numax(k.e, std::exp(u), k.ml) >= nu; };
  if (!below_numin(ulo)) return false;
  if (!below_numin(uhi)) uhi = kart_edge(below_numin, ulo, uhi);
  const double q2top = 2.0 * k.e * k.ml - k.ml * k.ml;
  const double utop = q2top > 0.0 ? std::min(uhi, std::max(ulo, std::log(q2top))) : ulo;
  if (!below_numax(utop)) return false;
  if (!below_numax(ulo))
    ulo = kart_edge([&](double u) { return below_numax(-u); }, -utop, -ulo) * -1.0;
  if (!below_numax(uhi)) uhi = kart_edge(below_numax, utop, uhi);
  return uhi > ulo;
}

// Total Kartavtsev cross section in the unit of the differential: nu
// outside (split at the bins of the elastic table and where the region's nu
// range starts and ends), ln Q2 inside over the range of the nu limits at
// nu, with the edges of the other cuts located by bisection.
double kart_total(const KartSetup& k, int order, int ngrid) {
  const Rule g(order);
  const double nulo = k.pim, nuhi = k.e;
  std::vector<double> bp = {nulo};
  for (double v : {0.135, 0.165, 0.19, 0.215, 0.245, 0.27}) {
    if (v + 0.138 > nulo && v + 0.138 < nuhi) bp.push_back(v + 0.138);
  }
  for (double v = 0.5; v < nuhi; v *= 1.5) {
    if (v > bp.back()) bp.push_back(v);
  }
  // Where the region's nu range starts and ends (at its smallest Q2 and at
  // the lepton's largest energy transfer), and where its upper Q2 limit
  // changes from nu(W_min) to 3 sqrt(Q2).
  const CohKartBox& bx = k.box;
  const double ma = bx.ma, cw = k.pim * (2.0 * ma + k.pim);
  const double q2top = 2.0 * k.e * k.ml - k.ml * k.ml;
  for (double v : {cohkart_numin(bx, bx.q2lo),
                   cohkart_numax(k.e, std::min(bx.q2hi, std::max(bx.q2lo, q2top)), k.ml),
                   3.0 * cw / (3.0 * ma + std::sqrt(9.0 * ma * ma - cw))}) {
    if (v > nulo && v < nuhi) bp.push_back(v);
  }
  std::sort(bp.begin(), bp.end());
  bp.push_back(nuhi);
  std::vector<double> u(ngrid + 1);
  std::vector<char> in(ngrid + 1);
  double tot = 0.0;
  for (size_t i = 0; i + 1 < bp.size(); ++i) {
    tot += g.integ(
        [&](double nu) {
          double ulo, uhi, tlo, thi;
          if (!kart_u_range(k, nu, ulo, uhi)) return 0.0;
          float fpt;
          const auto inside = [&](double uu) {
            return kart_inside(k, nu, std::exp(uu), tlo, thi, fpt);
          };
          for (int j = 0; j <= ngrid; ++j) {
            u[j] = ulo + (uhi - ulo) * j / ngrid;
            in[j] = inside(u[j]);
          }
          double acc = 0.0;
          for (int j = 0; j < ngrid; ++j) {
            double a = u[j], b = u[j + 1];
            if (!in[j] && !in[j + 1]) continue;
            if (in[j] && !in[j + 1]) b = kart_edge(inside, a, b);
            if (!in[j] && in[j + 1]) a = -kart_edge([&](double v) { return inside(-v); }, -b, -a);
            acc += g.integ(
                [&](double uu) {
                  const double q2 = std::exp(uu);
                  return q2 * kart_tint(k, nu, q2);
                },
                a, b);
          }
          return acc;
        },
        bp[i], bp[i + 1], 4);
  }
  return tot;
}

// Prose of the provenance note; the numbers after it are generated.
const char* const kNoteHead = R"(# Coherent-pion total cross-section tables

`core/coh/coh_tables.cpp` holds the eight tables of `cohcrsnerein` (Rein-Sehgal,
reference nucleus oxygen, A = 16) and `cohcrsnekart` (Kartavtsev, reference
mass number 12), 371 energies each (0-1 GeV in 0.01, 1-10 in 0.1, 10-100 in
1, 100-1000 GeV in 10), whole nucleus, 1e-38 cm^2.  They are generated by
`tools/make_coh_tables` (run as `make_coh_tables <repo root>`, about 13
minutes of CPU time, 4 to 6 minutes on 4 cores), which rewrites the table
source, this note and `data/coh-integrals.txt`, the uncorrected integrals of
every entry.  With `--kartavtsev` it integrates the Kartavtsev tables only,
nearly all of that time, and keeps the stored Rein-Sehgal integrals;
`--threads N` sets the number of threads (default one per core).
`make_coh_tables <repo root> --stored` skips the integration and rebuilds
the table source and this note from that file in a second; with
`--recheck 10` instead it first integrates again every Rein-Sehgal entry and
the Kartavtsev entries 1, 11, ..., 371 and stops if any differs from the
stored value.

## How the values are made

Each value is the integral of the model's own differential cross section over
its kinematic range, times one unit factor per model, times a smooth
correction through the given rows (last item):

- Rein-Sehgal: `dcohnerein` integrated over x, y and the pion direction.  The
  exponent of the differential is -b(|t| + m_pi^2) + absorption with |t| the
  squared momentum transfer to the nucleus, so the integral over the pion's
  solid angle is done analytically (the -20 cut of the exponent bounds |t|);
  the remaining (pion kinetic energy, ln Q2) integral uses Gauss-Legendre
  panels split at every kink of the pion-nucleon inputs.  The check table at
  the end compares the analytic angular integral with the generator's own
  routine integrated numerically over the pion direction.  Lepton
  mass of each flavour (e, mu, tau) in the charged-current limits and
  correction (the generator's own routine uses the muon mass for every
  flavour).  Neutral current: half of the integral (the isospin factor the
  reference rows carry) with the charged-pion mass: the reference
  neutral-current rows are half the electron rows to 1e-4 at 0.5-5 GeV,
  which holds only with the charged-pion mass (the neutral-pion mass would
  change them by +3% at 0.5 GeV to -4% at 10 GeV).
- Kartavtsev: `dcohnekart` integrated over the region the generator samples,
  decided by the generator's own routines (`cohkart_box`, `cohkart_window`,
  `cohkart_t_limits`): Q2 from the smallest Q2 at W_min to 0.2; nu from
  max(3 sqrt(Q2), nu(W_min)) to the largest energy transfer the lepton
  allows at Q2 (the two-body limit, `cohkart_numax`); |t| from |t|min to
  0.05 and within what a pion direction about q reaches; nucleus mass
  8 (m_p + m_n), the generator's on every target (the given rows were made
  with it: with the carbon composition the written limits put the muon
  threshold above 1 GeV).  The |t| integral is exact on the log-linear
  elastic table; nu outside, split at the bins of the elastic table and
  where the region's nu range starts and ends; ln Q2 inside, over the Q2
  range where the nu limits hold at that nu (found on them by bisection),
  with the edges of the other cuts located by bisection.  Neutral current
  with the neutral-pion mass (the reference rows follow it:
  reference/integral is the same for e and NC within 0.4% at every given
  energy only with it).
- Unit factor: the value minimising the largest residual over the reference
  rows where the reference tables are regular (Rein-Sehgal: e, mu and NC at
  1-10 GeV; Kartavtsev: e and NC at 5-1000 GeV, as the given rows of the
  massive leptons hold energy transfers beyond the two-body limit, below).
  The Kartavtsev factor is within 1% of 0.01, the conversion of the
  differential's 1e-40 cm^2 to 1e-38 cm^2.
- Every table is zero below its first non-zero entry: as given for
  Rein-Sehgal (e 0.26, mu 0.33, tau 2.1, NC 0.16 GeV) and for the
  Kartavtsev e and NC tables (0.17 GeV), where the integrals just below are
  small but not zero.  The Kartavtsev mu and tau tables start at the first
  entry above the energy where the generator's region opens: mu 0.66 GeV
  (opens at 0.651094 GeV), tau 24 GeV (23.1333 GeV), instead of the given
  0.56 and 16 GeV; below, no event can be made and the integral is 0.
  Values carry 6 significant digits.
- Correction: at every given non-zero row (0.5, 1, 2, 5, 10, 100, 1000 GeV in
  every table where non-zero, and 200, 500, 700 GeV for the Rein-Sehgal
  electron table) except the Kartavtsev mu row at 1 GeV (below) the ratio
  given / (factor x integral) is taken; between the given energies it is
  interpolated by a monotone cubic in ln E (zero slope at the outermost
  given rows), beyond them it is constant (from the threshold to the first
  given row and from the last to 1000 GeV).  So every other given row is
  held exactly, to its digits, and every other entry is our integral times
  that ratio.  The given zeros lie below the thresholds and are exact
  zeros.

## Which rows are exact and why the integrals miss some

Exact: every given row (table below).  Integrals times the correction: every
other entry above threshold.  The sizes of the correction, given row by row,
are the misses of the integral:

- Rein-Sehgal 1-10 GeV: within 2.1%.  The given rows scatter about a
  smooth energy dependence by that much, with the same pattern in e, mu and
  NC, so no single factor does better; the correction takes the scatter.
- Rein-Sehgal 0.5 GeV (-6 to -8%) and tau at 5 GeV (-13%): the given rows
  are low near thresholds; the Kartavtsev e and NC rows show the same low
  value at 0.5 GeV.
- Rein-Sehgal 100-1000 GeV: the given rows are 25-62% below the integral
  and erratic (electron flavour 1.80 at 200, 1.29 at 500, 2.13 at 700 GeV,
  1.36 at 1000 GeV, against 1.83 for the muon).  The likelier cause is the
  single-precision evaluation of the differential the given rows were made
  with: its two nuclear form-factor terms in the exponent nearly cancel at
  high energy (b grows like E^2 while y - |p_pi|/E shrinks like 1/E^2), so in
  single precision their sum carries a rounding error that grows with energy
  and is mostly rounding above ~200 GeV; the exponential of that noise gives
  low and erratic totals.  With the single-precision terms the check below
  was off by 0.4% already at a 100 GeV point; with the double-precision terms
  it agrees to 2e-4.  The generator's `dcohnerein` now evaluates these terms
  in double precision, and the integral here is exact in the angles (check
  table at the end) and rises like ln E as the model does.  The given rows are nevertheless held as
  data, so above 10 GeV these tables are our integral scaled down by the
  interpolated ratio of the given rows, and they follow the given
  fluctuation (the electron table falls between 200 and 500 GeV and rises
  again to 700 GeV).
- Kartavtsev e and NC at 2 GeV (-7%), 0.5 GeV (-4%) and 1 GeV (-1%): the
  ratio given/integral is the same for both at each of these energies, while
  their integrands differ, so the deviation belongs to the integration the
  given rows were made with at those energies, not to the energy dependence
  of the model.  The correction follows the given rows.  The mu row at 2 GeV
  (-4.8%) and the tau rows also hold energy transfers beyond the two-body
  limit (next section).
- Everything else within 1.2% (the Kartavtsev mu rows at 10-1000 GeV,
  +1.0 to +1.2%, hold 0.2-0.9% beyond the two-body limit).  The integrals
  are smooth to the integration precision (largest change between two
  resolutions below); the smallest Q2 at W_min the generator computes in
  single precision is, for the electron, mostly rounding, and removes up to
  0.14% of the electron integral, differently at each energy.

## Kartavtsev rows with a massive lepton: the muon row at 1 GeV is not held

The model's largest W2 at Q2 (`cohkartwmax`) carries the factor (1 - m^2/s)
where two-body kinematics has (1 - m^2/s)^2.  For a massive lepton it admits
energy transfers where the lepton would need a cosine above 1: for the muon
at 1 GeV and Q2 = 0.001 GeV^2, nu up to 0.31 GeV, where a muon allows
0.079 GeV.  The given rows were made with it; the generator builds the lepton
at its exact angle and cannot make those events.  Integrated over the written
limits, the mu integral is 36 times the integral over the region a muon
reaches at 0.66 GeV, 4.6 times at 0.7, 1.89 at 0.8, 1.30 at 1, 1.09 at 1.5,
1.048 at 2, 1.014 at 5, 1.008 at 10, 1.003 at 100 and 1.002 at 1000 GeV; the
tau integral 95 times at 24 GeV, 1.25 at 100 and 1.06 at 1000 GeV; the
electron and NC integrals change by less than 0.11% at the given rows (the
pion's reach), by up to 4% at 0.17-0.2 GeV.  The tables integrate the region
the generator samples.

The given mu row at 1 GeV, 0.011965, lies 2.5% below our integral over the
written limits (the e and NC rows at 1 GeV 1% below theirs) and 27% above the
integral over the region a muon reaches: it is not held.  The table holds
0.00897703 there, 25.0% below the given value: our integral times the
correction of the given 2 GeV row (-4.77%), which the scheme keeps constant
below the lowest given row of a table; no given row lies between the muon
threshold and 2 GeV.  The other given rows of the massive leptons lie closer
to the integral over the reachable region and are held; their corrections
take the part beyond the two-body limit (mu 2 GeV -4.8%, 5 to 1000 GeV +0.4
to +1.2%; tau 100 GeV +24.5%, 1000 GeV +6.4%).


)";

// ---- Tables ------------------------------------------------------------------------

struct TableSpec {
  const char* name;
  int first; // first non-zero entry (1-based)
};

// Model 0 Rein-Sehgal, 1 Kartavtsev; table 0 e, 1 mu, 2 tau, 3 NC.
constexpr TableSpec kSpecs[2][4] = {
    {{"RS e", 27}, {"RS mu", 34}, {"RS tau", 112}, {"RS NC", 17}},
    {{"K e", 18}, {"K mu", 67}, {"K tau", 205}, {"K NC", 18}},
};

struct GivenRow {
  int entry;
  double v[2][4];
};
constexpr GivenRow kGiven[] = {
    {51, {{0.143291, 0.0941253, 0, 0.0716458}, {0.0063197, 0, 0, 0.0034745}}},
    {101, {{0.354041, 0.302763, 0, 0.177081}, {0.0281989, 0.011965, 0, 0.0151221}}},
    {111, {{0.534674, 0.495669, 0, 0.267337}, {0.0971809, 0.069732, 0, 0.0516216}}},
    {141, {{0.834462, 0.805989, 0.0015181, 0.417198}, {0.310066, 0.271605, 0, 0.164026}}},
    {191, {{1.05296, 1.04654, 0.0450466, 0.534984}, {0.518558, 0.475957, 0, 0.274005}}},
    {281, {{1.43851, 1.6485, 0.790184, 0.829062}, {1.30318, 1.2574, 0.223574, 0.687767}}},
    {371, {{1.36364, 1.82848, 1.28263, 0.914724}, {2.11489, 2.07773, 0.93996, 1.11969}}},
};
// Given rows made over energy transfers where the lepton would need a cosine
// above 1 (the written largest W2 carries (1 - m^2/s) where the two-body
// limit has its square), far from the integral over the region a lepton
// reaches: not held and no node of the correction; the entry is our
// integral times the correction through the other given rows.
constexpr struct { int entry, md, tb; } kNotHeld[] = {{101, 1, 1}};

bool held(int entry, int md, int tb) {
  for (const auto& h : kNotHeld)
    if (h.entry == entry && h.md == md && h.tb == tb) return false;
  return true;
}

// Further stored values quoted for the electron Rein-Sehgal table.
constexpr struct {
  int entry;
  double v;
} kGivenReinE[] = {{291, 1.80129}, {321, 1.28805}, {341, 2.12856}};

// Correction of table (MD, TB): the ratio given / (factor x integral) at the
// given non-zero rows, interpolated between them in ln E by a monotone cubic
// (Fritsch-Carlson, zero slope at the outermost rows) and constant beyond.
// RATIO receives the ratio at every entry; the return value is the number of
// nodes.
int correction(int md, int tb, const double* scaled, double* ratio) {
  std::vector<std::pair<int, double>> node; // (entry, given)
  for (const GivenRow& g : kGiven) {
    if (g.v[md][tb] > 0.0 && g.entry >= kSpecs[md][tb].first && held(g.entry, md, tb))
      node.emplace_back(g.entry, g.v[md][tb]);
  }
  if (md == 0 && tb == 0) {
    for (const auto& q : kGivenReinE) node.emplace_back(q.entry, q.v);
  }
  std::sort(node.begin(), node.end());
  const size_t n = node.size();
  std::vector<double> x(n), y(n), d(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = std::log(coh_table_energy(node[i].first));
    y[i] = node[i].second / scaled[node[i].first - 1];
  }
  for (size_t i = 1; i + 1 < n; ++i) {
    const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
    const double s0 = (y[i] - y[i - 1]) / h0, s1 = (y[i + 1] - y[i]) / h1;
    if (s0 * s1 > 0.0) {
      const double w0 = 2.0 * h1 + h0, w1 = h1 + 2.0 * h0;
      d[i] = (w0 + w1) / (w0 / s0 + w1 / s1);
    }
  }
  for (int k = 1; k <= kCohTableSize; ++k) {
    const double e = coh_table_energy(k);
    double r = n ? y[0] : 1.0;
    if (n && e > 0.0) {
      const double u = std::log(e);
      if (u >= x[n - 1]) {
        r = y[n - 1];
      } else if (u > x[0]) {
        size_t i = 0;
        while (x[i + 1] < u) ++i;
        const double h = x[i + 1] - x[i], t = (u - x[i]) / h;
        const double h00 = (1.0 + 2.0 * t) * (1.0 - t) * (1.0 - t), h10 = t * (1.0 - t) * (1.0 - t);
        const double h01 = t * t * (3.0 - 2.0 * t), h11 = t * t * (t - 1.0);
        r = h00 * y[i] + h10 * h * d[i] + h01 * y[i + 1] + h11 * h * d[i + 1];
      }
    }
    ratio[k - 1] = r;
  }
  // At the given rows the ratio is the node value itself.
  for (size_t i = 0; i < n; ++i) ratio[node[i].first - 1] = y[i];
  return static_cast<int>(n);
}

// Stored integrals: one line per entry, k, E and the eight raw integrals
// and their check at the finer resolution.
bool write_stored(const std::string& path, const double (*raw)[4][kCohTableSize],
                  const double (*check)[4][kCohTableSize]) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f,
               "# Coherent-pion integrals before unit factor and correction, in the unit of\n"
               "# each model's differential (tools/make_coh_tables.cpp).  Columns: entry, E,\n"
               "# RS e mu tau NC, K e mu tau NC, then the same eight at the finer resolution.\n");
  for (int k = 1; k <= kCohTableSize; ++k) {
    std::fprintf(f, "%d %g", k, coh_table_energy(k));
    for (int md = 0; md < 2; ++md)
      for (int tb = 0; tb < 4; ++tb) std::fprintf(f, " %.17g", raw[md][tb][k - 1]);
    for (int md = 0; md < 2; ++md)
      for (int tb = 0; tb < 4; ++tb) std::fprintf(f, " %.17g", check[md][tb][k - 1]);
    std::fprintf(f, "\n");
  }
  return std::fclose(f) == 0;
}

bool read_stored(const std::string& path, double (*raw)[4][kCohTableSize],
                 double (*check)[4][kCohTableSize]) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  char line[2048];
  int got = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '#') continue;
    char* p = line;
    const long k = std::strtol(p, &p, 10);
    if (k < 1 || k > kCohTableSize) break;
    std::strtod(p, &p);
    for (int md = 0; md < 2; ++md)
      for (int tb = 0; tb < 4; ++tb) raw[md][tb][k - 1] = std::strtod(p, &p);
    for (int md = 0; md < 2; ++md)
      for (int tb = 0; tb < 4; ++tb) check[md][tb][k - 1] = std::strtod(p, &p);
    ++got;
  }
  std::fclose(f);
  return got == kCohTableSize;
}

unsigned g_threads = 0; // threads of parallel_nodes (0: one per core)

// Runs F(k) for k = 1..371 on g_threads threads, each taking the next
// node when it is free (the nodes' costs differ widely).
template <class F>
void parallel_nodes(F&& f) {
  const unsigned nt = g_threads > 0 ? g_threads : std::max(1u, std::thread::hardware_concurrency());
  std::atomic<int> next{1};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < nt; ++t) {
    pool.emplace_back([&] {
      for (int k = next++; k <= kCohTableSize; k = next++) f(k);
    });
  }
  for (auto& th : pool) th.join();
}

float mass(int code) {
  float m;
  mcmassgv(code, m);
  return m;
}

// Integrates all eight tables: RAW at the working resolution, CHECK at a
// finer one on every tenth entry (equal to RAW elsewhere).  With KSTEP > 0
// only the Kartavtsev entries 1, 1 + KSTEP, ... are integrated (the others
// and CHECK are left alone).  Without REIN the Rein-Sehgal entries are left
// alone.
void integrate(double (*raw)[4][kCohTableSize], double (*check)[4][kCohTableSize], int kstep = 0,
               bool rein = true) {
  const float mpic = mass(211), mpi0 = mass(111);
  const float mlep[3] = {mass(11), mass(13), mass(15)};

  // Rein-Sehgal on oxygen.  The neutral-current rows are half the
  // electron rows to 1e-4 at 0.5-5 GeV, which holds with the charged-pion
  // mass only: the neutral-current integral uses it and the factor 1/2.
  for (int tb = 0; tb < 4 && rein; ++tb) {
    const ReinCase c{mpic, tb < 3 ? mlep[tb] : 0.0, 16.0, tb < 3};
    const double ncfac = tb == 3 ? 0.5 : 1.0;
    parallel_nodes([&](int k) {
      const double e = coh_table_energy(k);
      raw[0][tb][k - 1] = e > 0.0 ? ncfac * rs_total(e, c, 16) : 0.0;
      if (kstep > 0) return;
      check[0][tb][k - 1] =
          (k % 10 == 1 && e > 0.0) ? ncfac * rs_total(e, c, 24) : raw[0][tb][k - 1];
    });
    std::fprintf(stderr, "%s done\n", kSpecs[0][tb].name);
  }

  // Kartavtsev over the region the generator samples (cohkart_box and its
  // limits; nucleus mass 8 (m_p + m_n) on every target).
  for (int tb = 0; tb < 4; ++tb) {
    const bool cc = tb < 3;
    const float pim = cc ? mpic : mpi0, ml = cc ? mlep[tb] : 0.0f;
    parallel_nodes([&](int k) {
      if (kstep > 0 && (k - 1) % kstep != 0) return;
      const float e = coh_table_energy(k);
      raw[1][tb][k - 1] = 0.0;
      if (kstep == 0) check[1][tb][k - 1] = 0.0;
      KartSetup ks{e, pim, ml, cc, {}};
      if (!(e > 0.0f) || cohkart_box(e, pim, ml, cc, ks.box) != kCohKartOpen) return;
      raw[1][tb][k - 1] = kart_total(ks, 8, 40);
      if (kstep > 0) return;
      check[1][tb][k - 1] = (k % 10 == 1) ? kart_total(ks, 12, 80) : raw[1][tb][k - 1];
    });
    std::fprintf(stderr, "%s done\n", kSpecs[1][tb].name);
  }
}

} // namespace

int main(int argc, char** argv) {
  std::string root = ".";
  bool stored = false, kart_only = false;
  int kstep = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stored") == 0) {
      stored = true;
    } else if (std::strcmp(argv[i], "--kartavtsev") == 0) {
      kart_only = true;
    } else if (std::strcmp(argv[i], "--threads") == 0) {
      const int n = i + 1 < argc ? std::atoi(argv[++i]) : 0;
      if (n <= 0) {
        std::fprintf(stderr, "--threads needs a positive number\n");
        return 1;
      }
      g_threads = static_cast<unsigned>(n);
    } else if (std::strcmp(argv[i], "--recheck") == 0) {
      kstep = i + 1 < argc ? std::atoi(argv[++i]) : 0;
      if (kstep <= 0) {
        std::fprintf(stderr, "--recheck needs a positive step\n");
        return 1;
      }
      stored = true;
    } else {
      root = argv[i];
    }
  }
  const std::string stored_path = root + "/data/coh-integrals.txt";
  // raw[model][table][k-1]: integral in the unit of the model's differential
  static double raw[2][4][kCohTableSize];
  static double check[2][4][kCohTableSize];

  const float mpic = mass(211);
  const float mlep[3] = {mass(11), mass(13), mass(15)};

  if (kart_only && stored) {
    std::fprintf(stderr, "--kartavtsev integrates: not with --stored or --recheck\n");
    return 1;
  }
  if (stored || kart_only) {
    if (!read_stored(stored_path, raw, check)) {
      std::fprintf(stderr, "cannot read %s\n", stored_path.c_str());
      return 1;
    }
    if (kstep > 0) {
      static double again[2][4][kCohTableSize];
      static double unused[2][4][kCohTableSize];
      for (int md = 0; md < 2; ++md)
        for (int tb = 0; tb < 4; ++tb)
          for (int k = 1; k <= kCohTableSize; ++k) again[md][tb][k - 1] = -1.0;
      integrate(again, unused, kstep);
      int checked = 0, bad = 0;
      for (int md = 0; md < 2; ++md)
        for (int tb = 0; tb < 4; ++tb)
          for (int k = 1; k <= kCohTableSize; ++k) {
            if (again[md][tb][k - 1] == -1.0) continue;
            ++checked;
            if (again[md][tb][k - 1] != raw[md][tb][k - 1]) {
              ++bad;
              std::printf("%s entry %d (E = %g GeV): stored %.17g, integrated %.17g\n",
                          kSpecs[md][tb].name, k, coh_table_energy(k), raw[md][tb][k - 1],
                          again[md][tb][k - 1]);
            }
          }
      std::printf("%d of %d stored integrals integrated again: %d differ\n", checked,
                  8 * kCohTableSize, bad);
      if (bad > 0) return 1;
    }
  }
  if (!stored) {
    integrate(raw, check, 0, !kart_only);
    if (!write_stored(stored_path, raw, check)) {
      std::fprintf(stderr, "cannot write %s\n", stored_path.c_str());
      return 1;
    }
  }

  // Unit factor per model, fitted to the reference rows where the reference
  // tables are regular: the factor that minimises the largest residual
  // (Rein-Sehgal: electron, muon and neutral current at 1-10 GeV, above the
  // threshold region and below the region where the reference tables
  // fluctuate; Kartavtsev: electron and neutral current at 5-1000 GeV, as
  // the given rows of the massive leptons hold part of the energy transfers
  // beyond the two-body limit there too).
  double factor[2];
  for (int md = 0; md < 2; ++md) {
    double rmin = 1e300, rmax = 0.0;
    for (const GivenRow& g : kGiven) {
      const double e = coh_table_energy(g.entry);
      if (md == 0 && (e < 1.0 || e > 10.0)) continue;
      if (md == 1 && e < 5.0) continue;
      for (int tb = 0; tb < 4; ++tb) {
        if (tb == 2 || (md == 1 && tb == 1)) continue;
        if (g.v[md][tb] > 0.0 && raw[md][tb][g.entry - 1] > 0.0) {
          const double r = g.v[md][tb] / raw[md][tb][g.entry - 1];
          rmin = std::min(rmin, r), rmax = std::max(rmax, r);
        }
      }
    }
    factor[md] = 2.0 / (1.0 / rmin + 1.0 / rmax);
  }

  for (int md = 0; md < 2; ++md)
    for (int tb = 0; tb < 4; ++tb)
      if (!(raw[md][tb][kSpecs[md][tb].first - 1] > 0.0)) {
        std::fprintf(stderr, "%s: no integral at the first non-zero entry %d\n",
                     kSpecs[md][tb].name, kSpecs[md][tb].first);
        return 1;
      }

  // Final tables: factor times integral times the correction through the
  // given rows, 6 significant digits, zero below the first non-zero entry of
  // each table.
  static float tab[2][4][kCohTableSize];
  static double scaled[2][4][kCohTableSize], ratio[2][4][kCohTableSize];
  double maxconv = 0.0;
  for (int md = 0; md < 2; ++md) {
    for (int tb = 0; tb < 4; ++tb) {
      for (int k = 1; k <= kCohTableSize; ++k)
        scaled[md][tb][k - 1] = factor[md] * raw[md][tb][k - 1];
      correction(md, tb, scaled[md][tb], ratio[md][tb]);
      for (int k = 1; k <= kCohTableSize; ++k) {
        double v = k < kSpecs[md][tb].first ? 0.0 : scaled[md][tb][k - 1] * ratio[md][tb][k - 1];
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", v);
        tab[md][tb][k - 1] = std::strtof(buf, nullptr);
        if (k >= kSpecs[md][tb].first &&
            raw[md][tb][k - 1] > 1e-6 * raw[md][tb][kCohTableSize - 1]) {
          maxconv = std::max(maxconv, std::fabs(check[md][tb][k - 1] / raw[md][tb][k - 1] - 1.0));
        }
      }
    }
  }

  // Generated source.
  const std::string cpp = root + "/core/coh/coh_tables.cpp";
  FILE* out = std::fopen(cpp.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", cpp.c_str());
    return 1;
  }
  std::fprintf(out, "// Generated by tools/make_coh_tables.cpp; do not edit.  Coherent-pion total\n"
                    "// cross sections on the whole reference nucleus (Rein-Sehgal oxygen,\n"
                    "// Kartavtsev carbon), 1e-38 cm^2, at the 371 energies of coh_table_energy.\n"
                    "// See data/README-coh.md.\n"
                    "// clang-format off\n"
                    "#include \"core/coh/coh.h\"\n\nnamespace {\n\n"
                    "constexpr float kTables[2][4][kCohTableSize] = {\n");
  for (int md = 0; md < 2; ++md) {
    std::fprintf(out, "  {\n");
    for (int tb = 0; tb < 4; ++tb) {
      std::fprintf(out, "    // %s\n    {", kSpecs[md][tb].name);
      for (int k = 0; k < kCohTableSize; ++k) {
        if (k % 8 == 0) std::fprintf(out, "\n      ");
        char lit[32];
        std::snprintf(lit, sizeof lit, "%.6g", static_cast<double>(tab[md][tb][k]));
        const bool plain = std::string(lit).find_first_of(".e") == std::string::npos;
        std::fprintf(out, "%s%sf,%s", lit, plain ? ".0" : "", k % 8 == 7 ? "" : " ");
      }
      std::fprintf(out, "\n    },\n");
    }
    std::fprintf(out, "  },\n");
  }
  std::fprintf(out, "};\n\n}  // namespace\n\n"
                    "const float* coh_table(int model, int table) {\n"
                    "  if (model < 0 || model > 1 || table < 0 || table > 3) return nullptr;\n"
                    "  return kTables[model][table];\n}\n");
  std::fclose(out);

  // Residual report.
  const std::string md = root + "/data/README-coh.md";
  out = std::fopen(md.c_str(), "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", md.c_str());
    return 1;
  }
  std::fputs(kNoteHead, out);
  std::fprintf(
      out,
      "Unit factors: Rein-Sehgal %.6g, Kartavtsev %.6g (table value = factor x integral of the\n"
      "model's differential in its own unit).  Largest change of a table value between the\n"
      "two integration resolutions: %.2g (relative).\n\n",
      factor[0], factor[1], maxconv);
  std::fprintf(out, "Largest correction per table (ratio table / (factor x integral) - 1 over the\n"
                    "non-zero entries, and where):\n\n| table | largest correction | at E (GeV) |\n"
                    "|---|---|---|\n");
  for (int mdl = 0; mdl < 2; ++mdl) {
    for (int tb = 0; tb < 4; ++tb) {
      double big = 0.0, ebig = 0.0;
      for (int k = kSpecs[mdl][tb].first; k <= kCohTableSize; ++k) {
        const double c = ratio[mdl][tb][k - 1] - 1.0;
        if (std::fabs(c) > std::fabs(big)) big = c, ebig = coh_table_energy(k);
      }
      std::fprintf(out, "| %s | %+.2f%% | %g |\n", kSpecs[mdl][tb].name, 100.0 * big, ebig);
    }
  }
  std::fprintf(out,
               "\nGiven rows: the table holds each given value; \"integral\" is factor x\n"
               "integral before the correction and \"correction\" the ratio given / integral - 1\n"
               "(the node of the interpolated correction).\n\n");
  std::fprintf(out, "| E (GeV) | table | given | table value | integral | correction |\n"
                    "|---|---|---|---|---|---|\n");
  auto row = [&](int mdl, int tb, int entry, double given) {
    const double got = tab[mdl][tb][entry - 1], integ = scaled[mdl][tb][entry - 1];
    char res[64];
    if (given == 0.0)
      std::snprintf(res, sizeof res, "%s", got == 0.0 ? "zero below threshold" : "NONZERO");
    else if (!held(entry, mdl, tb))
      std::snprintf(res, sizeof res, "not held: table %+.2f%% from the given",
                    100.0 * (got / given - 1.0));
    else
      std::snprintf(res, sizeof res, "%+.2f%%", 100.0 * (given / integ - 1.0));
    std::fprintf(out, "| %g | %s | %g | %g | %.6g | %s |\n", coh_table_energy(entry),
                 kSpecs[mdl][tb].name, given, got, integ, res);
  };
  for (int mdl = 0; mdl < 2; ++mdl) {
    for (int tb = 0; tb < 4; ++tb) {
      for (const GivenRow& g : kGiven) row(mdl, tb, g.entry, g.v[mdl][tb]);
      if (mdl == 0 && tb == 0) {
        for (const auto& q : kGivenReinE) row(0, 0, q.entry, q.v);
      }
    }
  }
  std::fprintf(out, "\nCheck of the analytic angular integral against the\n"
                    "Rein-Sehgal differential of the generator (form-factor exponent in double\n"
                    "precision) integrated over the pion direction (ratio):\n\n");
  std::fprintf(out, "| E | x | y | current | ratio |\n|---|---|---|---|---|\n");
  const double pts[][3] = {{1.0, 0.02, 0.5},   {1.0, 0.05, 0.3},   {5.0, 0.005, 0.4},
                           {20.0, 0.001, 0.5}, {100.0, 1e-4, 0.3}, {100.0, 1e-4, 0.1}};
  for (const auto& p : pts) {
    for (int tb : {1, 3}) {
      const ReinCase c{mpic, tb == 1 ? mlep[1] : 0.0, 16.0, tb == 1};
      std::fprintf(out, "| %g | %g | %g | %s | %.5f |\n", p[0], p[1], p[2],
                   tb == 1 ? "CC mu" : "NC", rs_check_ratio(p[0], p[1], p[2], c));
    }
  }
  std::fclose(out);
  std::printf("factors: RS %.6g  K %.6g; convergence %.2g\n", factor[0], factor[1], maxconv);
  return 0;
}
