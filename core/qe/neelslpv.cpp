// Kinematics of quasi-elastic scattering on a bound nucleon: the Fermi
// momentum from a map of Fermi-gas weight times free cross section, Q^2 in
// the nucleon's rest frame, and energy conservation in the laboratory with
// the potentials of the initial and final nucleon.  The neutrino moves
// along +x; the initial nucleon lies in the x-y half plane y >= 0.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/base/kinematics.h"
#include "core/base/mass.h"
#include "core/base/random.h"
#include "core/base/records.h"
#include "core/base/runctl.h"
#include "core/qe/qe.h"
#include "deps/cern/fortran.h"

namespace {

constexpr int kMaxTries = 1001;        // tries of one neelslpv call
constexpr int kPasses = 5;             // passes of the energy solution
constexpr long kMaxMapTries = 100000;  // sampling tries of neelsspff
constexpr double kBackward = -0.998f;  // lowest lepton cosine to the neutrino
constexpr double kEdiffReport = 2.0;   // MeV
constexpr double kWeightMargin = 1.02; // of the bound of the momentum weight
// Largest corner value of the acceptance that keeps the weight's bound
// (inside a cell the acceptance can lie a little above its corners).
constexpr double kAcceptanceLimit = 1.0 - 1e-4;
// Up to kPeakFrom the largest dsigma/dQ^2 lies at most kShortfallBelow
// times above the envelope scan, inside the margin of the weight's bound:
// no corner there reaches the limit, and its peak is not searched
// (docs/sampler-bounds.md).
constexpr float kPeakFrom = 10.0f;           // GeV
constexpr double kShortfallBelow = 1.014;    // peak / scan below kPeakFrom
static_assert(kShortfallBelow / kWeightMargin < kAcceptanceLimit);

float fsqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

float g_density = 0.0f; // map value at the last momentum neelsspff returned

int g_icount = 0; // energy-balance reports of the run

// The map and its weight bound depend on the energy, the flavour (with it
// the nucleon and lepton masses) and pfmax only; the cross section's
// constants are fixed.  A build is kept per flavour while these stay the
// same, which they do for every event of a fixed-energy run (charged- and
// neutral-current events use two flavours).  Only a build that wrote
// nothing is kept: every corner's cross section came out positive or was
// below the flavour's threshold, where fnelscrs returns 0 at once.
struct MomentumMap {
  // Weighting map W(r, k): momentum r*pfmax/5 (r = 0..6), cosine
  // -1 + 0.4 (k-1) (k = 1..6); rows 0 and 6 stay 0.
  float w[7][7] = {};
  float max = 0.0f;
  // Bound of p^2 Q2max(E*) B(E*) / D(p, c) over the Fermi sphere, D the
  // map density and B the dsigma/dQ^2 envelope at the nucleon's rest-frame
  // energy E*: the normalisation of the momentum weight of the Q^2
  // acceptance.
  double weight_bound = 0.0;
  // Largest acceptance p^2 Q2max(E*) dsigma/dQ^2 / (D W) over the map's
  // corners with the bound W of the scan's envelope; W was raised where it
  // exceeds kAcceptanceLimit.
  double acceptance_top = 0.0;
  bool valid = false;
  std::uint32_t e = 0, pfmax = 0; // bit patterns
  int ipar = 0;
  Neint3Record neint3{}; // the integrand's energy and flavour the build left
};
MomentumMap g_maps[7];              // flavours 12, -12, 14, -14, 16, -16, other codes
MomentumMap* g_cur = &g_maps[6];    // the map of the last build or reuse

void nucleon_masses(int ipar, float& min, float& mout, float& mlep) {
  mcmassgv(ipar > 0 ? 2112 : 2212, min);
  mcmassgv(ipar > 0 ? 2212 : 2112, mout);
  mcmassgv(std::abs(ipar) - 1, mlep);
}

void energy_failure(int& ierr) {
  fort_line(" ***ERROR IN NEELSLPV(NOT ENOUGH NEUTRINO ENERGY)***");
  ierr = 1;
}

// The envelope scan B of dsigma/dQ^2 (1e-38 cm^2/GeV^2) the Q^2
// acceptance uses at rest-frame energy E*, and Q2max(E*) (GeV^2); both 0
// below threshold.  Q2max B is the inverse density of one hit-or-miss Q^2
// try.  No messages.
double q2_box(float enstop, int ipar, float mlep, float min, float& q2max) {
  q2max = 0.0f;
  if (qe_detail::below_bound_threshold(enstop, ipar)) return 0.0;
  float q2min;
  if (!qe_detail::q2_limits(enstop, qe_detail::lepton_mass(ipar, 0.0f), q2min, q2max) ||
      !(q2max > 0.0f)) {
    q2max = 0.0f;
    return 0.0;
  }
  return qe_detail::envelope_scan(enstop, ipar, q2max, false, mlep, min);
}

void momentum_bound(MomentumMap& m, float e, int ipar, float min, float mlep, float pfmax);

// True when the Q^2 acceptance sig * w > r * bmax fails for every envelope
// bmax >= FIRST that the scan could return (its result is the largest of
// the values it met, FIRST among them, and finite), with w = min(1, P bmax
// / Y) (P = 0: w = 1): then the scan can be left out.  As w <= 1 and w <=
// P bmax / Y, it fails when r >= sig / FIRST or r >= sig P / Y.  The range
// checks keep every product of both sides normal, and the margin of 1e-12
// covers their roundings (a few units of 1e-16).  sig <= 0 always fails
// (w >= 0, r bmax >= 0).
bool early_reject(double sig, float r, double first, double p, double y) {
  const auto normal = [](double x) { return x >= 1e-60 && x <= 1e60; };
  if (!(r >= 0.0f)) return false;
  if (!(sig > 0.0)) return true;
  if (!normal(sig) || !normal(first) || !(r >= 1e-30f)) return false;
  constexpr double kMargin = 1.0 + 1e-12;
  if (r >= sig / first * kMargin) return true;
  return p > 0.0 && normal(p) && normal(y) && r >= sig * p / y * kMargin;
}

// Nucleon rest-frame energy E* (GeV) at the map corner (r, k): momentum
// r pfmax / 5, cosine to the neutrino -1 + 0.4 (k - 1); P returns |p|.
float corner_energy(float e, float min, float pfmax, int r, int k, float& p);

} // namespace

namespace qe_detail {

float restframe_energy(float e, const float pf[3], float min) {
  const float pfa = fsqrt(pf[0] * pf[0] + pf[1] * pf[1] + pf[2] * pf[2]);
  const float en = fsqrt(pfa * pfa + min * min);
  const float beta = pfa / en;
  const float gamma = 1.0f / fsqrt(1.0f - beta * beta);
  float n[3] = {1.0f, 0.0f, 0.0f};
  if (pfa > 0.0f)
    for (int j = 0; j < 3; ++j) n[j] = -pf[j] / pfa;
  float p[3] = {e, 0.0f, 0.0f};
  mcvecbst(p, 0.0f, n, gamma);
  return fsqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

bool below_bound_threshold(float enstop, int ipar) {
  const int a = std::abs(ipar);
  return (enstop < 0.001f && a == 12) || (enstop < kThrMu && a == 14) ||
         (enstop < kThrTau && a == 16);
}

double bound_energy_threshold(int ipar) {
  if (flavour_index(ipar) < 0) return 0.0;
  float min, mout, mlep;
  nucleon_masses(ipar, min, mout, mlep);
  const double pin = nenupr.pfmax;
  const double pout = veskcard.nepauflg == 0 ? static_cast<double>(nenupr.pfsurf) : 0.0;
  const double ein = std::sqrt(static_cast<double>(min) * min + pin * pin) + nenupr.vnuini;
  const double eout = std::sqrt(static_cast<double>(mout) * mout + pout * pout) + nenupr.vnufin;
  return static_cast<double>(mlep) + eout - ein;
}

bool lab_solve(float e, const float pf[3], float q2f, float phif, float mlepf, float minf,
               float moutf, float vi, float vf, bool verbose, LabSolution& s) {
  const double ev = e, q2 = q2f, ml = mlepf, mout = moutf;
  const double pf0 = pf[0], pf1 = pf[1], pf2 = pf[2];
  const double pfa = std::sqrt(pf0 * pf0 + pf1 * pf1 + pf2 * pf2);
  const double en = std::sqrt(pfa * pfa + static_cast<double>(minf) * minf);
  const double cphi = std::cos(static_cast<double>(phif));
  const double sphi = std::sin(static_cast<double>(phif));
  const double sgn = cphi > 0.0 ? 1.0 : -1.0;

  // Totals of the initial state (PF[2] = 0).
  const double px_tot = ev + pf0, py_tot = pf1;
  const double ptotlis = px_tot * px_tot + py_tot * py_tot;
  const double ptotliy2 = pf1 * pf1 * cphi * cphi;

  double pnfabs = pfa;
  double el = 0.0, px = 0.0, py = 0.0, pz = 0.0, efinal = 0.0;
  double pn[3] = {0.0, 0.0, 0.0};
  for (int iloop = 1; iloop <= kPasses; ++iloop) {
    const bool decisive = iloop == 1 || iloop == kPasses;
    // The potentials do not depend on the momentum: every pass sees VF.
    const double repa = -q2 - ml * ml;
    const double repb = ev + en + vi - vf;
    const double repc = repb * repb - ptotlis + ml * ml - mout * mout + px_tot * repa / ev;
    const double repd = 2.0 * (repb - px_tot);
    const double repf = repc * repc + ptotliy2 * repa * repa / (ev * ev) + 4.0 * ml * ml * ptotliy2;
    const double repg = 4.0 * repa * ptotliy2 / ev - 2.0 * repc * repd;
    double reph = repg * repg - 4.0 * repd * repd * repf;
    if (std::fabs(reph) < 1e-8) reph = 0.0;
    if (reph < 0.0) {
      if (verbose)
        fort_print({"neelslpv:ILOOP=", iloop, "value in SQRT lt.0", "(REPH=", reph, ")"});
      if (decisive) return false;
      reph = 0.0;
    }
    el = (sgn * std::sqrt(reph) - repg) / (2.0 * repd * repd);

    bool fallback = false;
    if (!(el >= ml)) {
      if (verbose)
        fort_print({"neelslpv:ILOOP=", iloop, "Energy of Final LEPTON lt.MLEP", "(ELEP=", el, ")"});
      if (decisive) return false;
      el = ml;
      fallback = true;
    } else {
      px = el - (q2 + ml * ml) / (2.0 * ev);
      const double pt2 = el * el - ml * ml - px * px;
      if (pt2 < 0.0) {
        if (verbose) fort_print({"neelslpv:Insufficient energy of LEPTON", "(P_Y^2=", pt2, ")"});
        if (decisive) return false;
        fallback = true;
      } else {
        if (std::fabs(py_tot) > 1e-6) {
          py = (el * repd - repc) / (2.0 * py_tot);
        } else {
          const double ra = repa / ev;
          const double nn = (-0.25 * ra * ra - ra * el - ml * ml) * cphi * cphi;
          py = nn > 0.0 ? sgn * std::sqrt(nn) : 0.0;
        }
        if (!(px * px + py * py + ml * ml - el * el <= 1e-4)) {
          if (decisive) return false;
          fallback = true;
        } else {
          pz = sphi * std::sqrt(pt2);
          pn[0] = ev + pf0 - px;
          pn[1] = pf1 - py;
          pn[2] = pf2 - pz;
          const double pn2 = pn[0] * pn[0] + pn[1] * pn[1] + pn[2] * pn[2];
          efinal = el + std::sqrt(mout * mout + pn2);
          pnfabs = std::sqrt(pn2);
        }
      }
    }
    if (fallback) {
      const double enf = repb - el;
      double pn2 = enf * enf - mout * mout;
      if (pn2 < 0.0) pn2 = 0.0;
      pnfabs = std::sqrt(pn2);
    }
  }
  s.plep[0] = px;
  s.plep[1] = py;
  s.plep[2] = pz;
  for (int j = 0; j < 3; ++j) s.pnout[j] = pn[j];
  s.pnfabs = pnfabs;
  s.elep = el;
  s.efinal = efinal;
  s.einit = ev + en;
  return true;
}

double dsigma_peak(double e, int ipar, float q2max) {
  const float m = lepton_mass(ipar, 0.0f);
  float lo, hi;
  if (!q2_limits(static_cast<float>(e), m, lo, hi)) return 0.0;
  hi = std::min(hi, q2max);
  if (!(hi >= lo)) return 0.0;
  const double a = lo, b = hi, span = b - a;
  // dsigma/dQ^2 at a + span t (t in [0, 1]), inside the limits.
  const auto f = [&](double t) {
    const double q2 = std::min(b, a + span * t);
    return dsigma(e, ipar, q2, m);
  };
  // Grid dense towards the lower limit, where the peak lies above a few GeV.
  constexpr int kGrid = 12;
  const auto node = [](int j) {
    const double t = static_cast<double>(j) / kGrid;
    return t * t * t;
  };
  int jbest = 0;
  double best = f(0.0);
  for (int j = 1; j <= kGrid; ++j) {
    const double v = f(node(j));
    if (v > best) {
      best = v;
      jbest = j;
    }
  }
  // Golden-section search between the neighbours of the best node.
  double x0 = node(std::max(jbest - 1, 0)), x3 = node(std::min(jbest + 1, kGrid));
  constexpr double kG = 0.6180339887498949;
  double x1 = x3 - kG * (x3 - x0), x2 = x0 + kG * (x3 - x0);
  double f1 = f(x1), f2 = f(x2);
  for (int it = 0; it < 30; ++it) {
    if (f1 >= f2) {
      x3 = x2;
      x2 = x1;
      f2 = f1;
      x1 = x3 - kG * (x3 - x0);
      f1 = f(x1);
    } else {
      x0 = x1;
      x1 = x2;
      f1 = f2;
      x2 = x0 + kG * (x3 - x0);
      f2 = f(x2);
    }
  }
  return std::max({best, f1, f2, f(x0), f(x3)});
}

int lab_cuts(const LabSolution& s, float mlep, float pfsurf, bool pauli) {
  if (pauli && static_cast<double>(pfsurf) > s.pnfabs) return 1;
  const double ml = mlep;
  if (s.plep[0] / std::sqrt(s.elep * s.elep - ml * ml) <= kBackward) return 2;
  return 0;
}

} // namespace qe_detail

using namespace qe_detail;

namespace {

float corner_energy(float e, float min, float pfmax, int r, int k, float& p) {
  // The top row stands for pfmax itself, also where 5 pfmax / 5 rounds
  // above it (fvfrmgev would give the row 0).
  p = std::min(static_cast<float>(r) * pfmax / 5.0f, pfmax);
  const float c = -1.0f + 0.4f * static_cast<float>(k - 1);
  const float s = std::fabs(c) == 1.0f ? 0.0f : fsqrt(1.0f - c * c);
  const float pn[3] = {p * c, p * s, 0.0f};
  return restframe_energy(e, pn, min);
}

// Bound W of p^2 Q2max B / D over the map, cell by cell from its corners
// (corners below threshold left out), times kWeightMargin.  The scan's B
// can miss the peak: where the largest corner acceptance reaches
// kAcceptanceLimit, W becomes kEnvelopeMargin times that acceptance times W
// (docs/sampler-bounds.md).
void momentum_bound(MomentumMap& m, float e, int ipar, float min, float mlep, float pfmax) {
  double box[7][7] = {};
  double sig[7][7] = {};
  float estar[7][7] = {}, q2top[7][7] = {};
  float q2max0;
  const double scan0 = q2_box(e, ipar, mlep, min, q2max0); // p = 0: E* = E
  box[0][1] = q2max0 * scan0;
  for (int r = 1; r <= 5; ++r) {
    for (int k = 1; k <= 6; ++k) {
      float p;
      estar[r][k] = corner_energy(e, min, pfmax, r, k, p);
      const double scan = q2_box(estar[r][k], ipar, mlep, min, q2top[r][k]);
      box[r][k] = q2top[r][k] * scan;
      sig[r][k] = static_cast<double>(m.w[r][k]) / (static_cast<double>(p) * p);
    }
  }
  double bound = 0.0;
  for (int i = 0; i <= 4; ++i) {
    for (int k = 1; k <= 5; ++k) {
      double bx = i == 0 ? box[0][1] : 0.0, sg = 0.0;
      for (int r = (i == 0 ? 1 : i); r <= i + 1; ++r) {
        for (int kk = k; kk <= k + 1; ++kk) {
          bx = std::max(bx, box[r][kk]);
          if (sig[r][kk] > 0.0 && (sg == 0.0 || sig[r][kk] < sg)) sg = sig[r][kk];
        }
      }
      if (sg > 0.0) bound = std::max(bound, bx / sg);
    }
  }
  // Every corner with sig > 0 and box > 0 lies in a cell that made the
  // bound positive: w > 0 wherever the loop divides by it.
  const double w = kWeightMargin * bound;
  double top = 0.0;
  for (int r = 1; r <= 5; ++r) {
    for (int k = 1; k <= 6; ++k) {
      if (!(sig[r][k] > 0.0) || !(box[r][k] > 0.0)) continue;
      const double at = estar[r][k] > kPeakFrom
                            ? q2top[r][k] * dsigma_peak(estar[r][k], ipar, q2top[r][k])
                            : box[r][k] * kShortfallBelow;
      top = std::max(top, at / (sig[r][k] * w));
    }
  }
  m.acceptance_top = top;
  m.weight_bound = acceptance_raises(top) ? kEnvelopeMargin * top * w : w;
}

// The map at momentum P (0 <= P < PFMAX) and cosine C: bilinear between
// its corners.
float map_density(const MomentumMap& map, float pfmax, float p, float c) {
  const float step = pfmax / 5.0f;
  const float a = p / step;
  const int i = static_cast<int>(a);
  const float fa = a - static_cast<float>(i);
  const float b = (c + 1.0f) / 0.4f;
  int k = static_cast<int>(b) + 1;
  if (k > 5) k = 5; // c rounded up to 1
  const float fb = b - static_cast<float>(k - 1);
  const float d1 = (1.0f - fa) * map.w[i][k] + fa * map.w[i + 1][k];
  const float d2 = (1.0f - fa) * map.w[i][k + 1] + fa * map.w[i + 1][k + 1];
  return (1.0f - fb) * d1 + fb * d2;
}

} // namespace

double qe_detail::momentum_weight_bound() { return g_cur->weight_bound; }

double qe_detail::momentum_acceptance_top() { return g_cur->acceptance_top; }

bool qe_detail::momentum_bound_raised() { return acceptance_raises(g_cur->acceptance_top); }

bool qe_detail::acceptance_raises(double top) { return top > kAcceptanceLimit; }

float qe_detail::momentum_map_density(float p, float c) {
  return map_density(*g_cur, nenupr.pfmax, p, c);
}

float fvfrmgev(float p) { return p <= nenupr.pfmax ? p * p : 0.0f; }

double neelsenv(float enstop, int ipar) {
  if (qe_detail::flavour_index(ipar) < 0) return 0.0;
  float min, mout, mlep, q2max;
  nucleon_masses(ipar, min, mout, mlep);
  return q2_box(enstop, ipar, mlep, min, q2max);
}

float fnnpot(int inout, float /*p*/) {
  if (inout == 1) return nenupr.vnuini;
  if (inout == 2) return nenupr.vnufin;
  fort_print({"FNNPOT: BAD argument. inout=", inout});
  fort_stop(1);
}

void neelsspff(float e, int ipar, float pf[3], int loop, int& ierr) {
  ierr = 0;
  float min, mout, mlep;
  nucleon_masses(ipar, min, mout, mlep);
  const float pfmax = nenupr.pfmax;

  const int a = std::abs(ipar);
  const int fl = qe_detail::flavour_index(ipar);
  MomentumMap& slot = g_maps[fl < 0 ? 6 : fl];
  if (loop == 0 && slot.valid && slot.e == std::bit_cast<std::uint32_t>(e) &&
      slot.pfmax == std::bit_cast<std::uint32_t>(pfmax) && slot.ipar == ipar) {
    g_cur = &slot;
    neint3 = slot.neint3;
  } else if (loop == 0) {
    g_cur = &slot;
    MomentumMap& m = slot;
    m.valid = false;
    bool quiet = fl >= 0;
    for (int k = 1; k <= 6; ++k) m.w[0][k] = m.w[6][k] = 0.0f;
    m.max = 0.0f;
    for (int r = 1; r <= 5; ++r) {
      for (int k = 1; k <= 6; ++k) {
        float p;
        const float estar = corner_energy(e, min, pfmax, r, k, p);
        const float sigma = fnelscrs(estar, ipar);
        quiet = quiet &&
                (sigma > 0.0f || (a == 14 && estar <= kThrMu) || (a == 16 && estar <= kThrTau));
        m.w[r][k] = sigma * fvfrmgev(p);
        if (m.w[r][k] > m.max) m.max = m.w[r][k];
      }
    }
    if (!(m.max > 0.0f)) {
      fort_line(" *** ERROR AT ELSSPF (MAX OF MAP=0)");
      ierr = 1;
      return;
    }
    momentum_bound(m, e, ipar, min, mlep, pfmax);
    m.valid = quiet;
    m.e = std::bit_cast<std::uint32_t>(e);
    m.pfmax = std::bit_cast<std::uint32_t>(pfmax);
    m.ipar = ipar;
    m.neint3 = neint3;
  }
  const MomentumMap& map = *g_cur;

  for (long itry = 0; itry < kMaxMapTries; ++itry) {
    const float p = rlu() * pfmax;
    const float c = 2.0f * rlu() - 1.0f;
    const float h = rlu() * map.max;
    const float d = map_density(map, pfmax, p, c);
    if (h > d) continue;
    g_density = d;
    pf[0] = p * c;
    pf[1] = std::fabs(c) == 1.0f ? 0.0f : p * fsqrt(1.0f - c * c);
    pf[2] = 0.0f;
    return;
  }
  fort_line(" *** ERROR AT ELSSPF (NO MOMENTUM ACCEPTED)");
  ierr = 1;
}

void neelslpv(float e, float pf[3], int ipar, float plep[3], float pnout[3], int& ierr) {
  ierr = 0;
  float min, mout, mlep;
  nucleon_masses(ipar, min, mout, mlep);
  const bool pauli = veskcard.nepauflg == 0;

  for (int loop = 0;;) {
    runctl_poll();
    int serr;
    neelsspff(e, ipar, pf, loop, serr);
    if (serr != 0) return energy_failure(ierr);
    const float pfa = fsqrt(pf[0] * pf[0] + pf[1] * pf[1] + pf[2] * pf[2]);
    const float enstop = restframe_energy(e, pf, min);
    if (below_bound_threshold(enstop, ipar)) return energy_failure(ierr);

    const float q2max = fnq2max(enstop, ipar);
    const float vi = fnnpot(1, pfa);

    // The momentum came from the map, about p^2 sigma(E*), and a rejected
    // Q^2 redraws it: a momentum would get the extra weight of its
    // hit-or-miss efficiency sigma(E*) / (Q2max B).  The acceptance carries
    // w = p^2 Q2max B / (D W) instead (D the map value at the momentum, W the
    // bound of the call), so that accepted events follow p^2 dsigma/dQ^2 on
    // the Fermi sphere, the integrand of the bound cross-section table, and
    // not the map's interpolation.  Same draws as without the weight.
    const bool weighted = g_cur->weight_bound > 0.0 && g_density > 0.0f;
    const auto weight = [&](double bmax) {
      return weighted ? std::min(1.0, static_cast<double>(pfa) * pfa * q2max * bmax /
                                          (static_cast<double>(g_density) * g_cur->weight_bound))
                      : 1.0;
    };
    // Most tries are rejected, and most rejections are decided before the
    // envelope scan (see early_reject); the scan then writes nothing, as
    // the Q^2 limits exist, and the draws are the same.
    float q2lo, q2hi;
    double first = 0.0;
    const bool early = shortcuts() && qe_detail::flavour_index(ipar) >= 0 && q2max > 0.0f &&
                       q2_limits(enstop, lepton_mass(ipar, 0.0f), q2lo, q2hi) &&
                       envelope_first(enstop, ipar, q2max, true, mlep, min, 3, first);
    bool pass;
    float q2;
    if (early) {
      q2 = rlu() * q2max;
      const float r = rlu();
      const double sig = dnelsq2(enstop, ipar, q2);
      if (early_reject(sig, r, first, weighted ? static_cast<double>(pfa) * pfa * q2max : 0.0,
                       static_cast<double>(g_density) * g_cur->weight_bound)) {
        pass = false;
      } else {
        const double bmax = envelope_scan(enstop, ipar, q2max, true, mlep, min);
        const double w = weight(bmax);
        const double h = r * bmax;
        pass = sig * w > h;
      }
    } else {
      const double bmax = envelope_scan(enstop, ipar, q2max, true, mlep, min);
      const double w = weight(bmax);
      q2 = rlu() * q2max;
      const double h = rlu() * bmax;
      pass = dnelsq2(enstop, ipar, q2) * w > h;
    }
    bool accepted = false;
    if (pass) {
      const float phi = 6.283f * rlu();
      const float vf = fnnpot(2, pfa);
      LabSolution s;
      if (lab_solve(e, pf, q2, phi, mlep, min, mout, vi, vf, true, s) &&
          lab_cuts(s, mlep, nenupr.pfsurf, pauli) == 0) {
        const double ediff = std::fabs(s.einit + vi - (vf + s.efinal)) * 1000.0;
        if (ediff > kEdiffReport) {
          fort_write("(A,I8,A)", {"EDIFF > 2.0MeV (COUNT=", g_icount, ")"});
          ++g_icount;
        }
        for (int j = 0; j < 3; ++j) {
          plep[j] = static_cast<float>(s.plep[j]);
          pnout[j] = static_cast<float>(s.pnout[j]);
        }
        accepted = true;
      }
    }
    if (accepted) return;
    fort_print({"neelslpv: retry.."});
    if (++loop >= kMaxTries) {
      fort_print({" IN NEELSLPV ( TOO MANY TRY ) "});
      ierr = 1;
      return;
    }
  }
}
