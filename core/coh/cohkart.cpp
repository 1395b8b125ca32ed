// Kartavtsev coherent pion production: the pion-nucleus elastic table, the
// differential cross section, the kinematic limits and the region of the
// generator's trials.
#include "core/coh/coh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/base/mass.h"
#include "core/base/records.h"
#include "core/coh/coh_common.h"

namespace {

using namespace cohdetail;

// ---- Kartavtsev pion-nucleus elastic table ----------------------------------

struct DsdtBin {
  int n;
  double t[17];
  double s[17];
};

constexpr DsdtBin kDsdt[7] = {
    {17,
     {0.00163, 0.00196, 0.00231, 0.00268, 0.00309, 0.00353, 0.00474, 0.00612, 0.00937, 0.01329,
      0.01783, 0.02303, 0.02868, 0.03482, 0.04139, 0.04834, 0.05561},
     {27.2957, 23.90174, 22.39331, 21.54996, 20.03468, 17.72404, 16.3116, 13.76784, 9.49624,
      6.14342, 4.1139, 1.98838, 0.85021, 0.41619, 0.22352, 0.13507, 0.10285}},
    {13,
     {0.00191, 0.00231, 0.00299, 0.0043, 0.00765, 0.01198, 0.01712, 0.02308, 0.02982, 0.03728,
      0.04539, 0.05409, 0.05863},
     {24.49353, 22.17234, 21.07607, 18.81149, 13.60809, 8.74438, 5.04899, 2.58883, 1.17861, 0.42718,
      0.13176, 0.06073, 0.03603}},
    {13,
     {0.00245, 0.00297, 0.00383, 0.00553, 0.00752, 0.00981, 0.01523, 0.02181, 0.0294, 0.03767,
      0.04716, 0.05223, 0.05751},
     {18.64452, 18.34198, 16.01847, 14.60259, 12.65423, 9.76598, 5.96205, 3.0375, 1.24243, 0.35216,
      0.0597, 0.01856, 0.00456}},
    {11,
     {0.00344, 0.0041, 0.00641, 0.01137, 0.01768, 0.02531, 0.03412, 0.04452, 0.05561, 0.06152,
      0.06766},
     {16.02447, 14.70218, 12.43091, 7.8814, 4.51113, 2.06542, 0.73964, 0.14653, 0.01884, 0.01779,
      0.01047}},
    {11,
     {0.00361, 0.00436, 0.00518, 0.00804, 0.01419, 0.02199, 0.03133, 0.04224, 0.0542, 0.0608,
      0.06772},
     {12.91985, 11.87663, 11.4582, 9.25426, 5.43677, 2.69116, 0.99736, 0.33532, 0.05417, 0.03067,
      0.02207}},
    {11,
     {0.00432, 0.00522, 0.00671, 0.00963, 0.01694, 0.02625, 0.03747, 0.05043, 0.05723, 0.06474,
      0.07264},
     {12.58448, 10.73162, 10.86173, 7.32227, 4.43095, 2.01188, 0.73006, 0.19757, 0.10144, 0.04144,
      0.02602}},
    {10,
     {0.00533, 0.00693, 0.00988, 0.0142, 0.01803, 0.02823, 0.04049, 0.05483, 0.07268, 0.08151},
     {8.37126, 7.65743, 6.07835, 4.78049, 3.37879, 1.49471, 0.52131, 0.12113, 0.03483, 0.02834}},
};

// Nucleus mass of the Kartavtsev kinematics, 8 (m_p + m_n).
float kart_ma() {
  float mp, mn;
  mcmassgv(2212, mp);
  mcmassgv(2112, mn);
  return 8.0f * (mp + mn);
}

// Mass of the configured nucleus from its composition.
float kart_mt() {
  float mp, mn;
  mcmassgv(2212, mp);
  mcmassgv(2112, mn);
  return static_cast<float>(vesktarget.numbndp) * mp + static_cast<float>(vesktarget.numbndn) * mn;
}

float lepton_mass() {
  float m;
  mcmassgv(nework.ipne[2], m);
  return m;
}

} // namespace

namespace cohdetail {

bool kart_cc() { return nework.modene != 36; }

} // namespace cohdetail

// ---- Kartavtsev -------------------------------------------------------------------------

namespace {
// Bin of the elastic table at pion total energy EPI (fixed pion mass 0.138).
const DsdtBin& dsdt_bin(double epi) {
  const double tkin = epi - 0.138;
  constexpr double edges[6] = {0.135, 0.165, 0.19, 0.215, 0.245, 0.27};
  for (int i = 0; i < 6; ++i) {
    if (tkin < edges[i]) return kDsdt[i];
  }
  return kDsdt[6];
}
} // namespace

void fndsigmapidt_nodes(double epi, const double** t, int* n) {
  const DsdtBin& b = dsdt_bin(epi);
  *t = b.t;
  *n = b.n;
}

double fndsigmapidt(double epi, double t) {
  const DsdtBin& b = dsdt_bin(epi);
  const double at = std::fabs(t);
  int i1; // 0-based first point of the pair
  if (at < b.t[1]) {
    i1 = 0;
  } else if (at >= b.t[b.n - 2]) {
    i1 = b.n - 2;
  } else {
    i1 = b.n - 2;
    for (int i = 2; i <= b.n - 2; ++i) {
      if (b.t[i] > at) {
        i1 = i - 1;
        break;
      }
    }
  }
  const double t1 = b.t[i1], t2 = b.t[i1 + 1];
  const double y1 = std::log(b.s[i1]), y2 = std::log(b.s[i1 + 1]);
  const double slope = (y2 - y1) / (t2 - t1);
  const double icpt = (y1 * t2 - t1 * y2) / (t2 - t1);
  return std::exp(slope * at + icpt);
}

float dcohnekart_point(float e, float q2, float epi, float t, float pimass, float mlep, bool cc) {
  const float buf2 = 0.008464f / q2;
  const float q32 = epi * epi + q2;
  float buf1, buf3;
  if (!cc) {
    buf1 = epi * 1.360419e-10f / (e * e * 157.91368f);
    const float w = (2.0f * e - epi) * q2;
    buf3 = 2.0f * w * w / (q2 * q32) - 2.0f * q2;
    if (!(buf3 >= 0.0f)) return 0.0f;
  } else {
    const float ml2 = mlep * mlep;
    const float a = (2.0f * e - epi) * q2 - ml2 * epi;
    buf1 = epi * 1.2905968e-10f / (e * e * 78.95684f);
    const float l00 = 2.0f * a * a / (q2 * q32) - 2.0f * (ml2 + q2);
    const float lll = 2.0f * ml2 * (ml2 / q2 + 1.0f);
    const float ll0 = 2.0f * ml2 * a / (std::sqrt(q32) * q2);
    if (!(l00 >= 0.0f && lll >= 0.0f && ll0 >= 0.0f)) return 0.0f;
    const float r = pimass * pimass / (pimass * pimass + q2);
    buf3 = r * r * lll + l00 + 2.0f * ll0 * r;
  }
  const double v = fndsigmapidt(epi, t) * static_cast<double>(buf1 * buf2 * buf3) *
                   static_cast<double>(1e-24f) * 1e40;
  return static_cast<float>(v);
}

float dcohnekart(float e, float q2, float epi, float t) {
  float pimass;
  mcmassgv(nework.ipne[4], pimass);
  return dcohnekart_point(e, q2, epi, t, pimass, lepton_mass(), kart_cc());
}

float cohkartlamda(float a, float b, float c) {
  return a * a + b * b + c * c - 2.0f * (a * b + b * c + c * a);
}

namespace {
// The Kartavtsev limits with the masses given, for the trial loop.
float kart_tmin_at(float q2, float nu, float ma, float pimass) {
  const float ma2 = ma * ma, mpi2 = pimass * pimass;
  const float w2 = ma2 - q2 + 2.0f * ma * nu;
  const float l1 = cohkartlamda(w2, -q2, ma2);
  const float l2 = cohkartlamda(w2, mpi2, ma2);
  if (l1 < 0.0f || l2 < 0.0f) return 1000000.0f;
  const float d = std::sqrt(l1) - std::sqrt(l2);
  const float n = mpi2 + q2;
  return (n * n - d * d) / (4.0f * w2);
}

float kart_wmax_at(float q2, float s, float mt, float ml, bool cc) {
  const float mt2 = mt * mt;
  const float c = 1.0f - mt2 / s;
  if (!cc) return (1.0f - q2 / (s - mt2)) * s;
  const float ml2 = ml * ml;
  const float u = q2 - 0.5f * s * c + 0.5f * ml2 * (mt2 / s + 1.0f);
  return (0.25f * s * s * c * c * (1.0f - ml2 / s) - u * u) / (c * (ml2 + q2));
}
} // namespace

float cohkarttmin(float q2, float nu) {
  float pimass;
  mcmassgv(nework.ipne[4], pimass);
  return kart_tmin_at(q2, nu, kart_ma(), pimass);
}

float cohkartwmax(float q2, float s) {
  return kart_wmax_at(q2, s, kart_mt(), lepton_mass(), kart_cc());
}

namespace {
// The smallest Q2 at S and W2 for nucleus mass MT and lepton mass ML; -1
// where none exists.
float kart_q2min_at(float s, float w2, float mt, float ml, bool cc) {
  const float mt2 = mt * mt;
  if (!cc) return s >= w2 ? 0.0f : -1.0f;
  const float ml2 = ml * ml;
  const float l0 = cohkartlamda(1.0f, ml2 / s, w2 / s);
  if (l0 < 0.0f) return -1.0f;
  return 0.5f * (s - mt2) * (1.0f - std::sqrt(l0)) - 0.5f * (ml2 + w2 - (mt2 / s) * (w2 - ml2));
}

// Whether the limits have a solution at S and W2 (where the smallest Q2
// gives its -1 for none): on heavy nuclei the smallest Q2 itself can lie
// below -1 while a solution exists.
bool kart_has_solution(float s, float w2, float ml, bool cc) {
  if (!cc) return s >= w2;
  const float ml2 = ml * ml;
  return cohkartlamda(1.0f, ml2 / s, w2 / s) >= 0.0f;
}
} // namespace

float cohkartq2min(float s, float w2) {
  return kart_q2min_at(s, w2, kart_mt(), lepton_mass(), kart_cc());
}

// ---- The region of the Kartavtsev trials ---------------------------------------------

double cohkart_numax(double e, double q2, double mlep) {
  // At Q2 the lepton energy is smallest at cos = +-1: E' = (a + m^2/a)/2
  // with a = (Q2 + m^2)/(2E), the same on both branches.
  if (mlep == 0.0) return e - q2 / (4.0 * e);
  const double a = (q2 + mlep * mlep) / (2.0 * e);
  return e - 0.5 * (a + mlep * mlep / a);
}

double cohkart_numin(const CohKartBox& b, double q2) {
  const double ma = b.ma, mp = b.pimass;
  return std::max(3.0 * std::sqrt(q2), (mp * (2.0 * ma + mp) + q2) / (2.0 * ma));
}

namespace {
// Width of the nu window at Q = sqrt(Q2) (negative where it is closed).
double kart_window(const CohKartBox& b, double q) {
  return cohkart_numax(b.e, q * q, b.mlep) - cohkart_numin(b, q * q);
}

// The point of [LO, HI] where F changes sign by bisection; F(LO) and F(HI)
// of opposite signs.  Returns the end on the negative side.
template <class F>
double sign_change(F f, double lo, double hi) {
  const bool lo_neg = f(lo) < 0.0;
  for (int i = 0; i < 200; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi)) break;
    if ((f(mid) < 0.0) == lo_neg)
      lo = mid;
    else
      hi = mid;
  }
  return lo_neg ? lo : hi;
}

// Points that cut [Q_LO, Q_HI] into pieces on which the nu window is
// monotonic in Q = sqrt(Q2): its lower limit switches from nu(W_min) to
// 3 Q at QC; below, the width (upper limit minus the linear nu(W_min)) is
// concave in Q2 with its top at q1; above, the width
// numax - 3 Q has slope g(Q)/(2E) - 3 with g(Q) = Q (4E^2 m^2/(Q^2 + m^2)^2
// - 1) unimodal, so it falls, rises and falls again, turning where
// g = 6E.  Fills P (sorted, ends included), returns their number.
// Not inlined: GCC 12 would then take std::sort's branch for more than 16
// points below as reachable (there are at most 6) and warn.
[[gnu::noinline]] int kart_pieces(const CohKartBox& b, double qlo, double qhi, double* p) {
  const double e = b.e, m = b.mlep, ma = b.ma, mp = b.pimass;
  const double cw = mp * (2.0 * ma + mp);
  double c[5];
  int nc = 0;
  c[nc++] = cw / (3.0 * ma + std::sqrt(9.0 * ma * ma - cw));
  if (m > 0.0) {
    const double q21 = 2.0 * e * m / std::sqrt(1.0 + 2.0 * e / ma) - m * m;
    if (q21 > 0.0) c[nc++] = std::sqrt(q21);
    const double c4 = 4.0 * e * e * m * m;
    const auto g = [&](double q) { return q * (c4 / ((q * q + m * m) * (q * q + m * m)) - 1.0); };
    const auto gp = [&](double q) {
      const double d = q * q + m * m;
      return c4 * (m * m - 3.0 * q * q) / (d * d * d) - 1.0;
    };
    if (gp(0.0) > 0.0) {
      // g rises to its top at qg (g' falls through 0 below m / sqrt 3).
      const double qg = sign_change([&](double q) { return -gp(q); }, 0.0, m / std::sqrt(3.0));
      if (g(qg) > 6.0 * e) {
        const auto h = [&](double q) { return g(q) - 6.0 * e; };
        c[nc++] = sign_change(h, 0.0, qg);
        // g < c4 / Q^3, below 6E from cbrt(c4 / 6E) on.
        c[nc++] = sign_change(h, qg, std::cbrt(c4 / (6.0 * e)));
      }
    }
  }
  int n = 0;
  p[n++] = qlo;
  for (int i = 0; i < nc; ++i)
    if (c[i] > qlo && c[i] < qhi) p[n++] = c[i];
  p[n++] = qhi;
  std::sort(p, p + n);
  return n;
}
} // namespace

int cohkart_box(float e, float pimass, float mlep, bool cc, CohKartBox& b) {
  const float ma = kart_ma();
  b = {e, pimass, mlep, cc, ma, 0.0f, 0.0, 0.0, 0.0, 0.0, 0.0};
  const float s = ma * ma + 2.0f * ma * e;
  const float wmin = (ma + pimass) * (ma + pimass);
  float q2min = kart_q2min_at(s, wmin, ma, mlep, cc);
  if (q2min > 0.2f) return kCohKartStrange;
  if (!kart_has_solution(s, wmin, mlep, cc)) return kCohKartClosed;
  if (q2min < 0.0f) q2min = 0.0f;
  b.q2min = q2min;
  // Below the pion (plus charged-lepton) threshold no event exists.
  if (!(e > pimass + (cc ? mlep : 0.0f))) return kCohKartClosed;

  // The Q range where the nu window is open, and its largest width.
  const double qlo = std::sqrt(static_cast<double>(q2min)), qhi = std::sqrt(kCohKartQ2Max);
  double p[8], w[8];
  const int n = kart_pieces(b, qlo, qhi, p);
  double wmax = -1.0;
  for (int i = 0; i < n; ++i) wmax = std::max(wmax, w[i] = kart_window(b, p[i]));
  if (!(wmax > 0.0)) return kCohKartClosed;
  const auto width = [&](double q) { return kart_window(b, q); };
  double qa = qlo, qb = qhi;
  for (int i = 0; i < n; ++i) {
    if (w[i] >= 0.0) {
      qa = p[i];
      break;
    }
    if (i + 1 < n && w[i + 1] >= 0.0) {
      qa = sign_change(width, p[i], p[i + 1]);
      break;
    }
  }
  for (int i = n - 1; i >= 0; --i) {
    if (w[i] >= 0.0) {
      qb = p[i];
      break;
    }
    if (i > 0 && w[i - 1] >= 0.0) {
      qb = sign_change(width, p[i - 1], p[i]);
      break;
    }
  }
  // A margin far above the rounding of the limits.
  constexpr double kMargin = 1e-9;
  b.q2lo = std::max(static_cast<double>(q2min), qa * qa * (1.0 - kMargin));
  b.q2hi = std::min(kCohKartQ2Max, qb * qb * (1.0 + kMargin));
  b.h = wmax * (1.0 + kMargin);

  // |t| within what a pion direction reaches, (|q| -+ |p|)^2, over the box;
  // |q| - |p| = (Q2 + m_pi^2) / (|q| + |p|).
  const double mp = pimass;
  const double nutop = std::min(static_cast<double>(e) - mlep, cohkart_numin(b, b.q2hi) + b.h);
  const double qp =
      std::sqrt(nutop * nutop + b.q2hi) + std::sqrt(std::max(0.0, nutop * nutop - mp * mp));
  b.thi = std::min(kCohKartTMax, qp * qp * (1.0 + kMargin));
  const double dlo = (b.q2lo + mp * mp) / qp;
  b.tlo = dlo * dlo * (1.0 - kMargin);
  if (!(b.q2hi > b.q2lo && b.thi > b.tlo)) return kCohKartClosed;
  return kCohKartOpen;
}

void cohkart_point(const CohKartBox& b, float u1, float u2, float u3, double& q2, double& nu,
                   double& t) {
  q2 = b.q2lo + static_cast<double>(u1) * (b.q2hi - b.q2lo);
  nu = cohkart_numin(b, q2) + static_cast<double>(u2) * b.h;
  t = b.tlo + static_cast<double>(u3) * (b.thi - b.tlo);
}

bool cohkart_window(const CohKartBox& b, double q2, double nu, float& tmin) {
  if (!(q2 >= b.q2min && q2 <= kCohKartQ2Max)) return false;
  if (!(nu >= cohkart_numin(b, q2) && nu <= cohkart_numax(b.e, q2, b.mlep))) return false;
  tmin = std::fabs(kart_tmin_at(static_cast<float>(q2), static_cast<float>(nu), b.ma, b.pimass));
  return tmin <= static_cast<float>(kCohKartTMax);
}

void cohkart_t_limits(const CohKartBox& b, double q2, double nu, float tmin, double& tlo,
                      double& thi) {
  // |q| - |p| = (Q2 + m_pi^2) / (|q| + |p|).
  const double mp = b.pimass;
  if (!(nu > mp)) {
    tlo = 1.0, thi = 0.0; // no pion
    return;
  }
  const double qp = std::sqrt(nu * nu + q2) + std::sqrt(nu * nu - mp * mp);
  const double d = (q2 + mp * mp) / qp;
  tlo = std::max(static_cast<double>(tmin), d * d);
  thi = std::min(kCohKartTMax, qp * qp);
}

bool cohkart_t_inside(const CohKartBox& b, double q2, double nu, double t, float tmin) {
  double tlo, thi;
  cohkart_t_limits(b, q2, nu, tmin, tlo, thi);
  return t >= tlo && t <= thi;
}

float cohkart_threshold(float pimass, float mlep, bool cc) {
  struct Known {
    float pimass, mlep;
    bool cc;
    float e;
  };
  constexpr int kSlots = 4;
  thread_local Known known[kSlots];
  thread_local int nknown = 0, next = 0;
  for (int i = 0; i < nknown; ++i)
    if (known[i].pimass == pimass && known[i].mlep == mlep && known[i].cc == cc) return known[i].e;
  CohKartBox b;
  const auto open = [&](float e) { return cohkart_box(e, pimass, mlep, cc, b) == kCohKartOpen; };
  float lo = 0.0f, hi = 1000.0f;
  float th = std::numeric_limits<float>::infinity();
  if (open(hi)) {
    for (;;) {
      const float mid = static_cast<float>(0.5 * (static_cast<double>(lo) + hi));
      if (!(mid > lo && mid < hi)) break;
      if (open(mid))
        hi = mid;
      else
        lo = mid;
    }
    th = hi;
  }
  known[next] = {pimass, mlep, cc, th};
  next = (next + 1) % kSlots;
  if (nknown < kSlots) ++nknown;
  return th;
}
