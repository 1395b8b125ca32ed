// N-body phase space: RAMBO (Kleiss, Stirling and Ellis) for weighted
// events, and unweighting against a bound by rejection.
#include "core/base/phasespace.h"

#include <cmath>
#include <vector>

#include "core/base/random.h"
#include "deps/cern/fortran.h"
#include "deps/cern/ranlux.h"

namespace {

// Caps N in vcwtrmbo and vcrambo. The scratch arrays in vcrambo are sized by it, and z by it plus
// one, so that z is indexed by N directly.
constexpr int kRamboMax = 100; // most particles RAMBO takes
constexpr double kAcc = 1e-14; // relative accuracy of the mass rescaling
constexpr int kItMax = 6;      // Newton iterations allowed

// ln of the massless N-body phase-space volume without the energy factor:
// z[n] = ln((pi/2)^(n-1) / ((n-1)! (n-2)!)), n = 2..100.
struct LogFactors {
  double z[kRamboMax + 1] = {};
  double po2log = 0;
  LogFactors() {
    po2log = std::log(std::acos(-1.0) / 2.0);
    z[2] = po2log;
    // After both loops, z[k] = (k−1)·ln(pi/2) − ln((k−2)!) − ln((k−1)!). The first loop adds
    // ln(pi/2) − 2 ln(k−2) per step, and the second subtracts ln(k−1). For k=3 this gives 2
    // ln(pi/2) − ln 2. Entries 0 and 1 stay zero.
    for (int k = 3; k <= kRamboMax; ++k) z[k] = z[k - 1] + po2log - 2.0 * std::log(double(k - 2));
    for (int k = 3; k <= kRamboMax; ++k) z[k] = z[k] - std::log(double(k - 1));
  }
  // ln of the massless weight at energy ET.
  double l0(int n, double et) const {
    if (n == 2) return po2log;
    // For N=2 the exponent 2N−4 is zero, so the early return above gives what this formula would.
    return static_cast<double>(static_cast<float>(2 * n - 4)) * std::log(et) + z[n];
  }
};

// RAMBO's counters, kept for the whole process.
struct RamboCounters {
  int err[2] = {0, 0};        // particle count, total mass
  int warn[4] = {0, 0, 0, 0}; // under/overflow of the massless, then massive weight
};
RamboCounters g_rambo;

// An input error: returned to the caller six times, fatal the seventh.
void rambo_error(int which, int& ierr) {
  // The check comes before the increment, so calls made at counts 0 to 5 return with IERR 1, and
  // the seventh call stops the run.
  if (g_rambo.err[which] > 5) fort_stop(1);
  ++g_rambo.err[which];
  ierr = 1;
}

void rambo_weight_check(double l, int under, int over) {
  if (l < -180.0) {
    // Only the first six crossings of each limit print a line, but the counter keeps counting. The
    // pair (0,1) is used for the massless weight and (2,3) for the massive one.
    if (g_rambo.warn[under] <= 5)
      fort_write("(' RAMBO WARNS : WEIGHT = EXP(',F20.9,') MAY UNDERFLOW')", {l});
    ++g_rambo.warn[under];
  }
  if (l > 174.0) {
    if (g_rambo.warn[over] <= 5)
      fort_write("(' RAMBO WARNS : WEIGHT = EXP(',F20.9,') MAY OVERFLOW')", {l});
    ++g_rambo.warn[over];
  }
}

} // namespace

void vcwtrmbo(int n, double et, const double* xm, double& wtmax) {
  static const LogFactors lf;
  // An N out of range gives a bound of zero, not an error. vcphsvct then still calls vcrambo,
  // which reports N.
  if (n < 1 || n > kRamboMax) {
    wtmax = 0.0;
    return;
  }
  double xmt = 0.0;
  int nm = 0;
  for (int i = 0; i < n; ++i) {
    xmt += std::fabs(xm[i]);
    if (xm[i] != 0.0) ++nm;
  }
  const double l = lf.l0(n, et);
  // With no massive particle every RAMBO event has the same weight, so the bound is that weight
  // exactly.
  if (nm == 0) {
    wtmax = std::exp(l);
    return;
  }
  // The massless bound is scaled by xmax^(2N−3). For a total mass of 0.6 ET, xmax = 0.8, and with
  // N=3 the bound is multiplied by 0.512.
  const double xmax = std::sqrt(1.0 - (xmt / et) * (xmt / et));
  wtmax = std::exp(l + static_cast<double>(static_cast<float>(2 * n - 3)) * std::log(xmax));
}

void vcrambo(int n, double et, const double* xm, double p[][4], double& wt, int& ierr) {
  static const LogFactors lf;
  // Static scratch. q holds the massless vectors in (px, py, pz, E) order; e and v hold the
  // massive energies and momentum magnitudes of the last event.
  static double q[kRamboMax][4];
  static double e[kRamboMax], v[kRamboMax];
  ierr = 0;
  if (n < 2 || n > kRamboMax) {
    fort_write("(' RAMBO FAILS : # OF PARTICLES =',I5,' IS NOT ALLOWED')", {n});
    rambo_error(0, ierr);
    return;
  }
  double xmt = 0.0;
  int nm = 0;
  for (int i = 0; i < n; ++i) {
    xmt += std::fabs(xm[i]);
    if (xm[i] != 0.0) ++nm;
  }
  if (xmt > et) {
    fort_write("(' RAMBO FAILS : TOTAL MASS =',D15.6,' IS NOT',"
               "' SMALLER THAN TOTAL ENERGY =',D15.6)",
               {xmt, et});
    std::vector<FArg> masses(xm, xm + n);
    std::string line;
    fort_list(line, masses.data(), masses.size());
    fort_line(line);
    rambo_error(1, ierr);
    return;
  }

  // Isotropic massless momenta with energies distributed as E exp(-E).
  const double twopi = 2.0 * std::acos(-1.0);
  for (int i = 0; i < n; ++i) {
    double r[4];
    rm48(r, 4);
    // c is cos(theta), uniform in [−1, 1], and f is a uniform azimuth, so the directions are
    // isotropic. q[i][3] is both the energy and |q| of each massless vector.
    const double c = 2.0 * r[0] - 1.0;
    const double s = std::sqrt(1.0 - c * c);
    const double f = twopi * r[1];
    q[i][3] = -std::log(r[2] * r[3]);
    q[i][2] = q[i][3] * c;
    q[i][1] = q[i][3] * s * std::cos(f);
    q[i][0] = q[i][3] * s * std::sin(f);
  }
  // Conformal transformation to total momentum (0, 0, 0, ET).
  double rs[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) rs[k] += q[i][k];
  // rmas is the invariant mass of the summed vectors. Boosting by −rs/rmas (Lorentz factor g)
  // brings the sum to rest, and scaling by x0 = ET/rmas gives it energy ET.
  const double rmas = std::sqrt(rs[3] * rs[3] - rs[0] * rs[0] - rs[1] * rs[1] - rs[2] * rs[2]);
  const double b[3] = {-rs[0] / rmas, -rs[1] / rmas, -rs[2] / rmas};
  const double g = rs[3] / rmas;
  const double a = 1.0 / (1.0 + g);
  const double x0 = et / rmas;
  for (int i = 0; i < n; ++i) {
    const double bq = b[0] * q[i][0] + b[1] * q[i][1] + b[2] * q[i][2];
    for (int k = 0; k < 3; ++k) p[i][k] = x0 * (q[i][k] + b[k] * (q[i][3] + a * bq));
    p[i][3] = x0 * (g * q[i][3] + bq);
  }

  double l = lf.l0(n, et);
  rambo_weight_check(l, 0, 1);
  if (nm == 0) {
    wt = std::exp(l);
    return;
  }

  // Massive particles: one common scale factor x of the momenta, found by
  // Newton's method so that the energies add up to ET.
  const double xmax = std::sqrt(1.0 - (xmt / et) * (xmt / et));
  // Newton's method on f(x) = Σ sqrt(m_i² + x²E_i²) − ET, with E_i the massless energies. Since
  // f'(x) = x·g0, the step below is x − f/f'. It starts at xmax, and after six steps it warns and
  // keeps the last x.
  double x = xmax;
  const double accu = et * kAcc;
  int iter = 0;
  for (;;) {
    double f0 = -et;
    double g0 = 0.0;
    const double x2 = x * x;
    for (int i = 0; i < n; ++i) {
      const double p2 = p[i][3] * p[i][3];
      e[i] = std::sqrt(xm[i] * xm[i] + x2 * p2);
      f0 += e[i];
      g0 += p2 / e[i];
    }
    if (std::fabs(f0) <= accu) break;
    ++iter;
    if (iter > kItMax) {
      fort_write("(' RAMBO WARNS : ',I3,' ITERATIONS DIS NOT GIVE THE','DESIRED ACCURACY =',D15.6)",
                 {kItMax});
      break;
    }
    x = x - f0 / (x * g0);
  }
  for (int i = 0; i < n; ++i) {
    // v is the scaled momentum magnitude x·E_i, and e, the massive energy, replaces the massless
    // one in p[i][3].
    v[i] = x * p[i][3];
    for (int k = 0; k < 3; ++k) p[i][k] = x * p[i][k];
    p[i][3] = e[i];
  }
  double wt2 = 1.0, wt3 = 0.0;
  for (int i = 0; i < n; ++i) {
    wt2 = wt2 * v[i] / e[i];
    wt3 = wt3 + v[i] * v[i] / e[i];
  }
  // The log of x^(2N−3) · Π(v_i/e_i) · ET / Σ(v_i²/e_i) is added to the massless log weight.
  const double wtm =
      static_cast<double>(static_cast<float>(2 * n - 3)) * std::log(x) + std::log(wt2 / wt3 * et);
  l = l + wtm;
  rambo_weight_check(l, 2, 3);
  wt = std::exp(l);
}

void vcphsvct(float w, const float* amass, int n, float pmom[][3], int& ierr) {
  // Only the three momentum components of each vector are returned; energies are dropped.
  double p[kPhsMaxBodies][4] = {};
  double xm[kPhsMaxBodies] = {};
  ierr = 0;
  if (n > kPhsMaxBodies) {
    fort_write("(' VCPHSVCT : # OF PARTICLES =',I5,' IS MORE THAN',I3)", {n, kPhsMaxBodies});
    ierr = 1;
    return;
  }
  float xmt = 0.0f;
  for (int i = 0; i < n; ++i) xmt = xmt + std::fabs(amass[i]);
  // Too much mass is reported only through IERR, without a line.
  if (xmt > w) {
    ierr = 1;
    return;
  }
  const double et = w;
  for (int i = 0; i < n; ++i) xm[i] = amass[i];
  double wtmax;
  vcwtrmbo(n, et, xm, wtmax);
  const double tenth = 0.1f;
  double wt = 0.0;
  int itry = 0;
  // Each pass tries 1000 events and accepts one with probability wt/wtmax. A pass with no
  // acceptance cuts the bound by tenth (0.1 rounded to float), which raises the acceptance. At
  // most 10000 events are tried.
  for (int pass = 0; pass < 10; ++pass) {
    for (itry = 1; itry <= 1000; ++itry) {
      int jerr = 0;
      vcrambo(n, et, xm, p, wt, jerr);
      // An N below 2, or a mass error found by vcrambo, ends here with vcrambo's IERR.
      if (jerr != 0) {
        fort_print({" RAMBO ERROR ", jerr});
        ierr = jerr;
        return;
      }
      const float r = rlu(0);
      if (wt >= static_cast<double>(r) * wtmax) {
        for (int k = 0; k < n; ++k)
          for (int i = 0; i < 3; ++i) pmom[k][i] = static_cast<float>(p[k][i]);
        return;
      }
    }
    wtmax = wtmax * tenth;
  }
  // On this path itry is 1001, the value the inner loop leaves.
  fort_print({" ITERATION ERROR AT PHSVCT : ", itry});
  fort_print({" LAST RAMBO WEIGHT : ", wt, " WTMAX : ", wtmax});
  std::vector<FArg> items;
  items.reserve(n + 2);
  items.emplace_back(n);
  items.emplace_back(" BODY : ");
  for (int i = 0; i < n; ++i) items.emplace_back(amass[i]);
  std::string line;
  fort_list(line, items.data(), items.size());
  fort_line(line);
  ierr = 1;
}
