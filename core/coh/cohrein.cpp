// Rein-Sehgal coherent pion production: the pion-nucleon inputs, the
// differential cross section, the scans of its largest value and the energy
// cells of the bound the generator takes.
#include "core/coh/coh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh_common.h"

namespace {

using namespace cohdetail;

// ---- Rein-Sehgal pion-nucleon inputs ---------------------------------------

constexpr float kSinX[11] = {0.0f,  0.72f, 1.08f, 1.48f, 2.15f, 3.58f,
                             4.62f, 5.3f,  6.43f, 7.1f,  17.8f};
constexpr float kSinY[11] = {0.0f,  3.52f, 8.0f, 2.35f, 1.12f, 3.58f,
                             2.87f, 3.62f, 3.2f, 3.35f, 3.1f};
constexpr float kStoX[10] = {0.0f, 0.9f, 2.05f, 2.42f, 2.85f, 3.5f, 4.22f, 5.3f, 6.98f, 17.7f};
constexpr float kStoY[10] = {0.0f, 7.72f, 1.85f, 2.1f, 1.95f, 2.7f, 2.2f, 2.55f, 2.15f, 1.85f};

// Where the pion-nucleon inputs change their form, as decimals: the scales
// of the x tables (x = scale T), the kinetic energies (GeV) from which the
// high-energy forms hold, and the pieces of negetr's real part.  The inputs
// compare in single precision (the nearest floats), the scan of the bound
// cuts its y range at these values.
constexpr double kSinScale = 3.56, kSinHigh = 4.99;
constexpr double kStoScale = 3.5400002, kStoHigh = 4.9;
constexpr double kReT[4] = {0.13, 0.28, 0.8, 2.4};
constexpr double kReHigh = 5.0;

// Piecewise-linear curve of N points at X (the segment is the first one whose
// upper end lies above X; the last segment beyond the table).
float curve(const float* xs, const float* ys, int n, float x) {
  int k = n - 2; // 0-based lower point of the segment
  for (int i = 0; i < n - 1; ++i) {
    if (x < xs[i + 1]) {
      k = i;
      break;
    }
  }
  return ys[k + 1] + (x - xs[k + 1]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
}

} // namespace

// ---- Rein-Sehgal ----------------------------------------------------------------------

void necrosin(float t, float& sig) {
  if (t >= static_cast<float>(kSinHigh)) {
    sig = 2.0f + 0.2f * std::sqrt(5.0f / t);
    return;
  }
  const float y = curve(kSinX, kSinY, 11, static_cast<float>(kSinScale) * t);
  sig = y * 7.1258907f * 0.001f * 100.0f;
}

void necrosto(float t, float& sig) {
  if (t > static_cast<float>(kStoHigh)) {
    sig = 2.4f + 1.2f / std::sqrt(t);
    return;
  }
  const float y = curve(kStoX, kStoY, 10, static_cast<float>(kStoScale) * t);
  sig = y * 14.184397f * 0.001f * 100.0f;
}

void negetr(float t, float epi, float sigtot, float& r) {
  float m0, am;
  mcmassgv(111, m0);
  mcmassgv(2112, am);
  float fre;
  if (t < 0.0f) {
    fre = 0.0f;
  } else if (t < static_cast<float>(kReT[0])) {
    fre = 8.461539f * t + 0.0365f;
  } else if (t < static_cast<float>(kReT[1])) {
    fre = -16.0f * (t - static_cast<float>(kReT[0])) + 1.1f;
  } else if (t < static_cast<float>(kReT[2])) {
    fre = 2.739726f * (t - static_cast<float>(kReT[1])) - 1.3f;
  } else if (t < static_cast<float>(kReT[3])) {
    fre = -0.9375f * (t - static_cast<float>(kReT[2]));
  } else {
    fre = -1.6f;
  }
  fre = 0.5f * fre + 0.0365f;
  const float k2 = am * 0.5f * (epi * epi - m0 * m0) / ((am * am + m0 * m0) / (2.0f * am) + epi);
  const float rfacto = std::sqrt(std::fabs(k2)) / 2.4796848f;
  const float fim = sigtot * rfacto + 0.0025f;
  r = fre / fim;
  if (t > static_cast<float>(kReHigh)) r = 0.1f;
}

namespace {
// The parts of the Rein-Sehgal differential at (x, y) that do not depend on
// the pion direction.
struct ReinXY {
  float corr;           // lepton-mass correction of the charged current (1 for NC)
  float y2mpe2;         // y^2 - (m_pi/E)^2
  float bte;            // A^(2/3) E^2 / 0.11681389
  double front;         // normalisation, with exp((m_pi/E)^2 bte)
  float t3;             // pion absorption exponent
  float epitot, epikin; // pion total and kinetic energy, GeV
};

// Fills R at (X, Y); false outside the kinematic domain (the differential
// is 0 there).  AM is the nucleon mass.
bool rein_xy(float e, float x, float y, float pimass, float mlep, float atomn, bool cc, float am,
             ReinXY& r) {
  // Kinematic domain.
  if (!(y >= pimass / e)) return false;
  if (!(y <= 1.0f / (x * am / (2.0f * e) + 1.0f))) return false;
  const float qsmx = (1.0f - y) * (4.0f * e * e);
  if (!(qsmx >= 0.0f)) return false;
  const float xmax = qsmx / (2.0f * am * y * e);
  if (!(x >= 0.0f && x <= xmax)) return false;

  // Lepton-mass correction of the charged current.
  r.corr = 1.0f;
  if (cc) {
    const float ymin = pimass / e;
    const float ymax = 1.0f - mlep / e;
    if (y < ymin || y > ymax) return false;
    const float q2min = mlep * mlep * y / (1.0f - y);
    const float q2max = ymax * 2.0f * am * e;
    const float q2 = 2.0f * am * e * x * y;
    if (q2 < q2min || q2 > q2max) return false;
    const float d = pimass * pimass + q2;
    r.corr = 1.0f - q2min / (2.0f * d) + y * 0.25f * q2min * (q2 - q2min) / (d * d);
  }

  r.y2mpe2 = y * y - (pimass / e) * (pimass / e);
  // The factors of E, the pion mass and A alone are the same for every
  // trial of an event: kept for the last such inputs.
  struct Front {
    bool set = false;
    float e = 0.0f, pimass = 0.0f, atomn = 0.0f, am = 0.0f;
    float bte = 0.0f, a13 = 0.0f;
    double front = 0.0;
  };
  thread_local Front fc;
  if (!(fc.set && fc.e == e && fc.pimass == pimass && fc.atomn == atomn && fc.am == am)) {
    const float a23 =
        static_cast<float>(std::pow(static_cast<double>(atomn), static_cast<double>(0.6666667f)));
    const float bte = a23 * e * e / 0.11681389f;
    float fr = atomn * pimass * 8.9719165e-8f;
    fr = fr * fr * am;
    double front = static_cast<double>(e) * e * e * fr * 0.8649 / 9.869605 / 2.2987563e-6;
    front = front * std::exp(static_cast<double>((pimass / e) * (pimass / e) * bte)) * 1e12;
    fc.set = true;
    fc.e = e, fc.pimass = pimass, fc.atomn = atomn, fc.am = am;
    fc.bte = bte;
    fc.front = front;
    fc.a13 =
        static_cast<float>(std::pow(static_cast<double>(atomn), static_cast<double>(1.0f / 3.0f)));
  }
  r.bte = fc.bte;
  r.front = fc.front;

  r.epitot = e * y;
  r.epikin = e * y - pimass;
  float sigin;
  necrosin(r.epikin, sigin);
  r.t3 = fc.a13 * 9.0f * sigin / (-50.265484f);
  return true;
}

// The phase-space factor of the differential before its exponential.
float rein_soln(float e, float x, float y, float am, float y2mpe2) {
  const float soln = std::sqrt(std::fabs((2.0f * am * x / e + y) * y * std::fabs(y2mpe2)));
  const double den = 2.0 * am * e * x * y + 1.0;
  return static_cast<float>((1.0f - y) * static_cast<double>(soln) / (den * den));
}

// Forward pion-nucleon elastic cross section factor sigma_tot^2 (1 + R^2) / 16 pi.
float rein_dsigdt(float epikin, float epitot) {
  float sigto, r;
  necrosto(epikin, sigto);
  negetr(epikin, epitot, sigto, r);
  return sigto * sigto * 0.25f * (r * r + 1.0f) / 12.566371f;
}
} // namespace

float dcohnerein_point(float e, float x, float y, float z, float phi, float pimass, float mlep,
                       float atomn, bool cc) {
  float am;
  mcmassgv(2112, am);
  ReinXY r;
  if (!rein_xy(e, x, y, pimass, mlep, atomn, cc, am, r)) return 0.0f;
  const float bte = r.bte;

  // The two nuclear form-factor terms nearly cancel at high energy (bte
  // grows as E^2 while y - |p_pi|/E shrinks as 1/E^2): in single precision
  // only rounding would be left above ~200 GeV, so this part is double.
  const double yd = y, zd = z, ax = static_cast<double>(am) * x / e;
  const double pe = static_cast<double>(pimass) / e;
  const double y2d = yd * yd - pe * pe;
  const double rtd = std::sqrt(std::fabs(y2d));
  const double t1 = -2.0 * bte * yd * ((ax + yd) - (ax + 1.0) * zd * rtd);
  const double t2a =
      -2.0 * bte *
      std::sqrt(std::fabs((1.0 - (0.5 * ax + 1.0) * yd) * (1.0 - zd * zd) * y2d * 2.0 * ax * yd));
  const float t3 = r.t3;
  // |t2| <= |t2a| (|cos| <= 1), and rounded sums are monotonic: where the
  // sum with |t2a| is below the cut, so is the true one.
  if (!(t1 + std::fabs(t2a) + t3 >= -20.0)) return 0.0f;
  const double t2 = t2a * std::cos(static_cast<double>(phi));
  const double sum = t1 + t2 + t3;
  if (!(sum >= -20.0)) return 0.0f;

  float soln = rein_soln(e, x, y, am, r.y2mpe2);
  soln = static_cast<float>(std::exp(sum) * soln);
  const float dsigdt = rein_dsigdt(r.epikin, r.epitot);
  return static_cast<float>(r.front * soln * dsigdt * r.corr);
}

float dcohnerein(float e, float x, float y, float z, float phi) {
  float pimass, mumass;
  mcmassgv(nework.ipne[4], pimass);
  mcmassgv(13, mumass);
  const bool cc = std::abs(nework.modene) != 36;
  return dcohnerein_point(e, x, y, z, phi, pimass, mumass, static_cast<float>(vesktarget.numatom),
                          cc);
}
namespace {
// Largest dcohnerein_point at (X, Y) over the pion direction.  Only the
// form-factor exponent t1 + t2a cos(phi) depends on it (t2a <= 0): largest
// at phi = pi, where it is -2 bte [y (ax + y) - alpha z - sqrt(D (1 - z^2))],
// largest at z = alpha / sqrt(alpha^2 + D).  The floats either side of that
// z are taken too: near z = 1 the peak can be narrower than their spacing.
float rein_best_direction(float e, float x, float y, float pimass, float mlep, float atomn, bool cc,
                          float am) {
  const double ax = static_cast<double>(am) * x / e;
  const double pe = static_cast<double>(pimass) / e;
  const double y2 = static_cast<double>(y) * y - pe * pe;
  const double alpha = y * (ax + 1.0) * std::sqrt(std::fabs(y2));
  const double d = std::fabs((1.0 - (0.5 * ax + 1.0) * y) * y2 * 2.0 * ax * y);
  const double n = std::sqrt(alpha * alpha + d);
  const float zs = n > 0.0 ? static_cast<float>(alpha / n) : 1.0f;
  constexpr float kPi = 3.1415927f;
  float best = 0.0f;
  for (float z : {std::nextafter(zs, -2.0f), zs, std::nextafter(zs, 2.0f)}) {
    if (z > 1.0f) continue;
    const float f = dcohnerein_point(e, x, y, z, kPi, pimass, mlep, atomn, cc);
    if (f > best) best = f;
  }
  return best;
}

// Pion kinetic energies (GeV) where the pion-nucleon inputs have a kink or
// a step: the nodes of necrosin and necrosto, their switches to the
// high-energy forms, and the pieces of negetr.  Between two of them the
// differential is smooth in y; at a step its largest value can sit in a
// band of y narrower than any fixed grid.  Fills T, returns their number.
int rein_t_breaks(double* t) {
  int n = 0;
  for (int i = 1; i < 10; ++i) t[n++] = kSinX[i] / kSinScale;
  t[n++] = kSinHigh;
  for (int i = 1; i < 9; ++i) t[n++] = kStoX[i] / kStoScale;
  t[n++] = kStoHigh;
  for (double v : kReT) t[n++] = v;
  t[n++] = kReHigh;
  return n;
}
constexpr int kReinMaxBreaks = 32;

// Largest VAL(x, y) over 0 <= x <= 1, m_pi/E <= y <= 1 (VAL zero outside
// its domain).  x = (exp(K s) - 1) / (exp(K) - 1), about log-spaced down to
// 1e-8 with x = 0 at s = 0.  y is cut at the steps of the pion-nucleon
// inputs; each piece gets a grid of its own, and every piece whose grid
// comes within half of the best is refined about its largest point (five
// grids, each 8 times finer), then the floats about the refined y.
template <class Val>
float rein_scan_max(float e, float pimass, const Val& val) {
  constexpr double kK = 18.420681; // ln 1e8
  constexpr int kNs = 96, kNu = 48, kNf = 8, kLevels = 5, kUlps = 8;
  const double ymin = static_cast<double>(pimass) / e;
  if (!(ymin < 1.0)) return 0.0f;

  double edge[kReinMaxBreaks + 2];
  int ne = 0;
  edge[ne++] = ymin;
  double tb[kReinMaxBreaks];
  const int nt = rein_t_breaks(tb);
  for (int i = 0; i < nt; ++i) {
    const double y = (tb[i] + pimass) / e;
    if (y > ymin && y < 1.0) edge[ne++] = y;
  }
  edge[ne++] = 1.0;
  std::sort(edge + 1, edge + ne - 1);

  const auto xs = [&](double s) { return static_cast<float>(std::expm1(kK * s) / std::expm1(kK)); };
  // A float kUlps steps from Y towards TO: past the rounding of the steps'
  // own single-precision arithmetic (a few floats).
  const auto nudge = [](float y, float to) {
    for (int i = 0; i < kUlps; ++i) y = std::nextafter(y, to);
    return y;
  };
  struct Piece {
    float lo, hi; // y ends, kUlps floats inside the steps
    int nu;
    float v;
    double s, u;
  };
  Piece pc[kReinMaxBreaks + 1];
  const int np = ne - 1;
  float coarse = 0.0f;
  for (int k = 0; k < np; ++k) {
    Piece& p = pc[k];
    p.lo = nudge(static_cast<float>(edge[k]), 2.0f);
    p.hi = nudge(static_cast<float>(edge[k + 1]), -2.0f);
    if (!(p.hi >= p.lo)) p.hi = p.lo;
    p.nu = std::max(3, static_cast<int>(std::ceil(kNu * (edge[k + 1] - edge[k]) / (1.0 - ymin))));
    p.v = 0.0f, p.s = 0.0, p.u = 0.0;
  }
  const auto yof = [](const Piece& p, double u) {
    return static_cast<float>(p.lo + (static_cast<double>(p.hi) - p.lo) * u);
  };
  for (int k = 0; k < np; ++k) {
    Piece& p = pc[k];
    for (int i = 0; i <= kNs; ++i) {
      const double s = static_cast<double>(i) / kNs;
      const float x = xs(s);
      for (int j = 0; j <= p.nu; ++j) {
        const double u = static_cast<double>(j) / p.nu;
        const float f = val(x, yof(p, u));
        if (f > p.v) p.v = f, p.s = s, p.u = u;
      }
    }
    coarse = std::max(coarse, p.v);
  }
  float big = 0.0f;
  for (int k = 0; k < np; ++k) {
    Piece& p = pc[k];
    if (!(p.v > 0.0f && p.v >= 0.5f * coarse)) continue;
    double ds = 1.0 / kNs, du = 1.0 / p.nu;
    for (int lev = 0; lev < kLevels; ++lev) {
      const double s0 = p.s, u0 = p.u;
      for (int i = -kNf; i <= kNf; ++i) {
        const double s = s0 + ds * i / kNf;
        if (s < 0.0 || s > 1.0) continue;
        const float x = xs(s);
        for (int j = -kNf; j <= kNf; ++j) {
          const double u = u0 + du * j / kNf;
          if (u < 0.0 || u > 1.0) continue;
          const float f = val(x, yof(p, u));
          if (f > p.v) p.v = f, p.s = s, p.u = u;
        }
      }
      ds /= kNf, du /= kNf;
    }
    // At a step the largest value lies at the first float past it.
    const float x = xs(p.s);
    const float yb = yof(p, p.u);
    float yu = yb, yd = yb;
    for (int i = 0; i < 2 * kUlps; ++i) {
      yu = std::nextafter(yu, 2.0f), yd = std::nextafter(yd, -2.0f);
      p.v = std::max(p.v, std::max(val(x, yu), val(x, yd)));
    }
    big = std::max(big, p.v);
  }
  return big;
}

// Largest dcohnerein_point at E over the sampler's region (0 if none).
float rein_max_point(float e, float pimass, float mlep, float atomn, bool cc) {
  float am;
  mcmassgv(2112, am);
  return rein_scan_max(e, pimass, [&](float x, float y) {
    return rein_best_direction(e, x, y, pimass, mlep, atomn, cc, am);
  });
}

// A scanned bound kept for the last inputs, so a run at one energy scans once.
struct LastScan {
  bool set = false;
  float e = 0.0f, pimass = 0.0f, mlep = 0.0f, atomn = 0.0f;
  bool cc = false;
  float bound = 0.0f;

  // The bound of SCAN() at these inputs, scanned only when they changed.
  template <class Scan>
  float get(float e_, float pimass_, float mlep_, float atomn_, bool cc_, Scan scan) {
    if (!(set && e == e_ && pimass == pimass_ && mlep == mlep_ && atomn == atomn_ && cc == cc_))
      *this = {true, e_, pimass_, mlep_, atomn_, cc_, scan()};
    return bound;
  }
};
} // namespace

float dcohmxnerein_scan(float e, float pimass, float mlep, float atomn, bool cc) {
  thread_local LastScan last;
  return last.get(e, pimass, mlep, atomn, cc, [&] {
    const float big = rein_max_point(e, pimass, mlep, atomn, cc);
    // Nothing found (no open point): the tabulated bound.
    return big > 0.0f ? kReinScanMargin * big : dcohmxnerein(e);
  });
}

// ---- Forced events above kReinScanAbove: the pion direction about q -------------

namespace cohdetail {
// The weight of the trial at (X, Y) whose pion makes 1 - cos = U with q,
// the momentum transfer of the massless-lepton relations.  The direction
// enters the differential only through exp(-b |t|), and |t| = (|q| - |p|)^2
// + 2 |q| |p| U: with U drawn from the density C exp(-C U) / (1 - exp(-2C)),
// C = 2 b |q| |p|, the differential over that density (relative to a
// uniform direction, 1/2 per unit U) no longer depends on U, apart from the
// cut of the exponent at -20.  Fills W (the weight), C, and E0 (the
// exponent at U = 0); false outside the kinematic domain.
bool rein_weight_xy(float e, float x, float y, float pimass, float mlep, float atomn, bool cc,
                    float am, double& w, double& c, double& e0) {
  ReinXY r;
  if (!rein_xy(e, x, y, pimass, mlep, atomn, cc, am, r)) return false;
  const double ax = static_cast<double>(am) * x / e;
  const double pe = static_cast<double>(pimass) / e;
  const double yd = y;
  const double ph = std::sqrt(std::fabs(yd * yd - pe * pe)); // |p| / E
  const double qh = std::sqrt(yd * yd + 2.0 * ax * yd);      // |q| / E
  // |q| - |p| without the cancellation: |q|^2 - |p|^2 = 2 ax y + pe^2.
  const double dq = (2.0 * ax * yd + pe * pe) / (qh + ph);
  const double bte = r.bte;
  c = 2.0 * bte * qh * ph;
  e0 = -bte * (dq * dq + pe * pe) + r.t3;
  // (1 - exp(-2C)) / 2C, 1 as C goes to 0.
  const double acc = c > 1e-12 ? -std::expm1(-2.0 * c) / (2.0 * c) : 1.0;
  const double soln = rein_soln(e, x, y, am, r.y2mpe2);
  const double dsigdt = rein_dsigdt(r.epikin, r.epitot);
  w = r.front * soln * std::exp(e0) * acc * dsigdt * r.corr;
  return true;
}

// 1 - cos of the pion about q drawn from C exp(-C U) / (1 - exp(-2C)) on
// [0, 2] by its inverse at the uniform R.
double rein_draw_u(double c, float r) {
  if (!(c > 1e-12)) return 2.0 * r;
  const double u = -std::log1p(static_cast<double>(r) * std::expm1(-2.0 * c)) / c;
  return std::min(2.0, std::max(0.0, u));
}
} // namespace cohdetail

float dcohnerein_weight(float e, float x, float y, float u, float pimass, float mlep, float atomn,
                        bool cc) {
  float am;
  mcmassgv(2112, am);
  double w, c, e0;
  if (!rein_weight_xy(e, x, y, pimass, mlep, atomn, cc, am, w, c, e0)) return 0.0f;
  if (!(e0 - c * u >= -20.0)) return 0.0f;
  return static_cast<float>(w);
}

namespace {
// Largest dcohnerein_weight at E over the sampler's region (0 if none).
float rein_max_weight(float e, float pimass, float mlep, float atomn, bool cc) {
  float am;
  mcmassgv(2112, am);
  return rein_scan_max(e, pimass, [&](float x, float y) {
    double w, c, e0;
    if (!rein_weight_xy(e, x, y, pimass, mlep, atomn, cc, am, w, c, e0)) return 0.0f;
    return e0 >= -20.0 ? static_cast<float>(w) : 0.0f;
  });
}

// The weight bound from the largest weight BIG; with none found any
// positive bound (no trial passes).
float weight_bound(float big) { return big > 0.0f ? kReinScanMargin * big : 1.0f; }
} // namespace

float dcohmxnerein_weight_scan(float e, float pimass, float mlep, float atomn, bool cc) {
  thread_local LastScan last;
  return last.get(e, pimass, mlep, atomn, cc,
                  [&] { return weight_bound(rein_max_weight(e, pimass, mlep, atomn, cc)); });
}
// ---- The bound of the generator --------------------------------------------------

namespace {
// Cells of the energy axis: geometric steps of 2 % below 1 GeV (down to
// 0.1, then one cell to 0), ceil(50 / (r - 1)) equal steps in the table row
// [r - 1, r) up to 51 GeV.  Where a cell's table bound lies below the
// differential's largest value, the cell takes kReinScanMargin times that
// value at its upper end (the largest value grows with E); above
// kReinScanAbove the weight bound likewise on steps of 2 % up to about
// 1013 GeV.  No scan per event (docs/sampler-bounds.md).
constexpr int kCellsRow1 = 117; // 1.02^-117 < 0.1
// Cells of the row [r - 1, r), r >= 2.
constexpr int cell_count_row(int r) { return (50 + r - 2) / (r - 1); }
constexpr int cell_count() {
  int n = kCellsRow1 + 1;
  for (int r = 2; r <= 51; ++r) n += cell_count_row(r);
  return n;
}
constexpr int kCells = cell_count();
constexpr int kHighCells = 152; // 50 * 1.02^152 = 1013 GeV

struct CellEdges {
  int n = 0;                  // number of cells up to 51 GeV
  float edge[kCells + 1];     // edge[c], edge[c + 1]: the cell c
  int row[kCells];            // 1-based row of the bound table
  int last[52];               // last cell of row r
  float high[kHighCells + 1]; // 50 * 1.02^j: (high[j - 1], high[j]] takes high[j]
};

const CellEdges& cell_edges() {
  static const CellEdges ce = [] {
    CellEdges t;
    t.edge[0] = 0.0f;
    for (int j = kCellsRow1; j >= 0; --j) {
      t.row[t.n] = 1;
      t.edge[++t.n] = static_cast<float>(std::pow(1.02, -j));
    }
    t.last[1] = t.n - 1;
    for (int r = 2; r <= 51; ++r) {
      const int m = cell_count_row(r);
      for (int i = 1; i <= m; ++i) {
        t.row[t.n] = r;
        t.edge[++t.n] = i == m ? static_cast<float>(r)
                               : static_cast<float>((r - 1) + static_cast<double>(i) / m);
      }
      t.last[r] = t.n - 1;
    }
    for (int j = 0; j <= kHighCells; ++j)
      t.high[j] = static_cast<float>(kReinScanAbove * std::pow(1.02, j));
    return t;
  }();
  return ce;
}

// What is known of one (pion mass, lepton mass, A, current): per cell the
// largest value at its upper end (negative: not yet scanned), the energy
// from which its bound is raised (NaN: not yet decided; infinity: never),
// and the largest weight at the upper ends above kReinScanAbove.
struct CellState {
  bool set = false;
  float pimass = 0.0f, mlep = 0.0f, atomn = 0.0f;
  bool cc = false;
  float top[kCells];
  float from[kCells];
  float high[kHighCells + 1];
};

float cell_max_at(const CellState& st, float e) {
  return rein_max_point(e, st.pimass, st.mlep, st.atomn, st.cc);
}

float cell_top(CellState& st, int c) {
  if (st.top[c] < 0.0f) st.top[c] = cell_max_at(st, cell_edges().edge[c + 1]);
  return st.top[c];
}

// The energy of cell C from which the table bound lies below the largest
// value at that energy.
float cell_from(CellState& st, int c) {
  if (!std::isnan(st.from[c])) return st.from[c];
  const CellEdges& ce = cell_edges();
  const float tb = rein_table_row(ce.row[c], st.atomn);
  float from = std::numeric_limits<float>::infinity();
  // The whole row first: most rows lie above at their top.
  if (!(tb >= cell_top(st, ce.last[ce.row[c]])) && !(tb >= cell_top(st, c))) {
    float lo = ce.edge[c], hi = ce.edge[c + 1];
    if (!(tb >= (c > 0 ? cell_top(st, c - 1) : 0.0f))) {
      from = lo;
    } else {
      // The first float of the cell whose largest value lies above.
      for (;;) {
        const float mid = static_cast<float>(0.5 * (static_cast<double>(lo) + hi));
        if (mid <= lo || mid >= hi) break;
        if (cell_max_at(st, mid) > tb)
          hi = mid;
        else
          lo = mid;
      }
      from = hi;
    }
  }
  st.from[c] = from;
  return from;
}

CellState& cell_state(float pimass, float mlep, float atomn, bool cc) {
  constexpr int kSlots = 4;
  thread_local CellState slot[kSlots];
  thread_local int next = 0;
  for (CellState& s : slot) {
    if (s.set && s.pimass == pimass && s.mlep == mlep && s.atomn == atomn && s.cc == cc) return s;
  }
  CellState& st = slot[next];
  next = (next + 1) % kSlots;
  st.set = true;
  st.pimass = pimass, st.mlep = mlep, st.atomn = atomn, st.cc = cc;
  std::fill(std::begin(st.top), std::end(st.top), -1.0f);
  std::fill(std::begin(st.from), std::end(st.from), std::numeric_limits<float>::quiet_NaN());
  std::fill(std::begin(st.high), std::end(st.high), -1.0f);
  return st;
}
} // namespace

float dcohmxnerein_sampler(float e, float pimass, float mlep, float atomn, bool cc) {
  const CellEdges& ce = cell_edges();
  if (e > kReinScanAbove) {
    const int j =
        static_cast<int>(std::lower_bound(ce.high, ce.high + kHighCells + 1, e) - ce.high);
    if (j > kHighCells) return dcohmxnerein_weight_scan(e, pimass, mlep, atomn, cc);
    CellState& st = cell_state(pimass, mlep, atomn, cc);
    if (st.high[j] < 0.0f) st.high[j] = rein_max_weight(ce.high[j], pimass, mlep, atomn, cc);
    return weight_bound(st.high[j]);
  }
  // Negative or NaN energies (no event): the first row, as dcohmxnerein.
  if (!(e >= 0.0f)) return rein_table_row(1, atomn);
  const float tb = rein_table_row(bound_index(e) + 1, atomn);
  const int c = static_cast<int>(std::upper_bound(ce.edge, ce.edge + ce.n + 1, e) - ce.edge) - 1;
  if (c < 0 || c >= ce.n) return tb;
  CellState& st = cell_state(pimass, mlep, atomn, cc);
  if (e < cell_from(st, c)) return tb;
  return kReinScanMargin * cell_top(st, c);
}
