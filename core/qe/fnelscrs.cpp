// Quasi-elastic cross sections on a free nucleon at rest: Q^2 limits, the
// Llewellyn Smith dsigma/dQ^2 with dipole form factors, its integral, and
// the neutral-current elastic fractions.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/qe/qe.h"
#include "core/base/records.h"
#include "deps/cern/fortran.h"
#include "deps/cern/mathlib.h"

namespace qe_detail {

float lepton_mass(int ipar, float prev) {
  switch (std::abs(ipar)) {
  case 12:
    return 0.000511f;
  case 14:
    return 0.1057f;
  case 16:
    return 1.7842f;
  default:
    return prev;
  }
}

bool q2_limits(float e, float m, float& q2min, float& q2max) {
  const float a = 1.0f + 2.0f * e / kNucleonMass;
  const float b = 2.0f * e * e - (1.0f + e / kNucleonMass) * m * m;
  const float c = m * m * m * m;
  const float d = b * b - a * c;
  if (d < 0.0f) {
    q2min = q2max = 0.0f;
    return false;
  }
  const float r = std::sqrt(d);
  q2max = (b + r) / a;
  q2min = (b - r) / a;
  return true;
}

double dsigma(double e, int ipar, double q2, double m) {
  // Double-precision copies of the single-precision constants.
  const double mn = kNucleonMass, mv2 = kMvSq, gm0 = kGm0, fa0 = kFa0, ma = kMa, norm = kNorm;
  const double mn2 = mn * mn;
  const double ml2 = m * m;

  const double d = 1.0 + q2 / mv2;
  const double ge = 1.0 / (d * d);
  const double gm = gm0 / (d * d);
  const double tau = q2 / (4.0 * mn2);
  const double f1 = (ge + tau * gm) / (1.0 + tau);
  const double f2 = (gm - ge) / (1.0 + tau); // xi F2
  const double da = 1.0 + q2 / (ma * ma);
  const double fa = fa0 / (da * da);
  const double h = q2 / mn2;

  const double a = (ml2 + q2) / (4.0 * mn2) *
                   ((4.0 + h) * fa * fa - (4.0 - h) * f1 * f1 + h * (1.0 - tau) * f2 * f2 +
                    4.0 * h * f1 * f2 - (ml2 / mn2) * ((f1 + f2) * (f1 + f2) + fa * fa));
  const double b = h * fa * (f1 + f2);
  const double c = (fa * fa + f1 * f1 + tau * f2 * f2) / 4.0;
  const double su = 4.0 * mn * e - q2 - ml2;
  const double sb = ipar > 0 ? -b : b;
  return norm / (e * e) * (a + sb * su / mn2 + c * su * su / (mn2 * mn2));
}

double dsigma_quiet(double e, int ipar, double q2) {
  const float m = lepton_mass(ipar, 0.0f);
  float q2min, q2max;
  q2_limits(static_cast<float>(e), m, q2min, q2max);
  if (q2min > q2 || q2 > q2max) return 0.0;
  return dsigma(e, ipar, q2, m);
}

} // namespace qe_detail

using namespace qe_detail;

namespace {
// The lepton mass of the last call with a known code, per routine.
thread_local float g_mass_q2max = 0.0f;
thread_local float g_mass_q2min = 0.0f;
thread_local float g_mass_dsig = 0.0f;

thread_local bool g_shortcuts = true;

// q2_limits of the last energy and mass: the Q^2 limits are asked for
// twice per dsigma/dQ^2 point, and for every point of a scan or an
// integral at the same energy.  A pure function of the two bit patterns.
struct KeptLimits {
  bool valid = false, ok = false;
  std::uint32_t e = 0, m = 0;
  float q2min = 0.0f, q2max = 0.0f;
};
thread_local KeptLimits g_limits;

bool limits(float e, float m, float& q2min, float& q2max) {
  const std::uint32_t eb = std::bit_cast<std::uint32_t>(e), mb = std::bit_cast<std::uint32_t>(m);
  if (!g_shortcuts) return q2_limits(e, m, q2min, q2max);
  if (!g_limits.valid || g_limits.e != eb || g_limits.m != mb) {
    g_limits.ok = q2_limits(e, m, g_limits.q2min, g_limits.q2max);
    g_limits.e = eb;
    g_limits.m = mb;
    g_limits.valid = true;
  }
  q2min = g_limits.q2min;
  q2max = g_limits.q2max;
  return g_limits.ok;
}

// Free cross section of the last energy per flavour (12, -12, 14, -14, 16,
// -16): the mode selection asks for it at every event, the same integral
// of the same integrand.  Kept only when the integral ran without a
// message: the Q^2 limits existed and the result is positive (the
// integrator's failure gives 0).
struct KeptXsec {
  bool valid = false;
  std::uint32_t e = 0;
  float sigma = 0.0f;
};
thread_local KeptXsec g_xsec[6];

} // namespace

namespace qe_detail {
void set_shortcuts(bool on) {
  g_shortcuts = on;
  g_limits.valid = false;
  for (KeptXsec& k : g_xsec) k.valid = false;
}
bool shortcuts() { return g_shortcuts; }
} // namespace qe_detail

float fnq2max(float e, int ipar) {
  g_mass_q2max = lepton_mass(ipar, g_mass_q2max);
  float q2min, q2max;
  if (!limits(e, g_mass_q2max, q2min, q2max)) {
    fort_print({" TESTV< 0 IN Q2MAX ********", 0.0f});
    return 0.0f;
  }
  return q2max;
}

float fnq2min(float e, int ipar) {
  g_mass_q2min = lepton_mass(ipar, g_mass_q2min);
  float q2min, q2max;
  if (!limits(e, g_mass_q2min, q2min, q2max)) {
    fort_print({" TESTV< 0 IN Q2MIN ********"});
    return 0.0f;
  }
  return q2min;
}

double dnelsq2(double e, int ipar, double q2) {
  g_mass_dsig = lepton_mass(ipar, g_mass_dsig);
  const float ef = static_cast<float>(e);
  const float q2min = fnq2min(ef, ipar);
  const float q2max = fnq2max(ef, ipar);
  if (q2min > q2 || q2 > q2max) return 0.0;
  return dsigma(e, ipar, q2, g_mass_dsig);
}

double dnela(double q2) { return dnelsq2(neint3.e, neint3.ipar, q2); }

float fnelscrs(float e, int ipar) {
  neint3.e = e;
  neint3.ipar = ipar;
  const int a = std::abs(ipar);
  if (a == 14 && e <= kThrMu) return 0.0f;
  if (a == 16 && e <= kThrTau) return 0.0f;
  // A kept value: the calls below would set the three masses to the
  // flavour's (the integral evaluates dnelsq2) and write nothing.
  const int slot = g_shortcuts ? qe_detail::flavour_index(ipar) : -1;
  KeptXsec* kept = slot >= 0 ? &g_xsec[slot] : nullptr;
  const std::uint32_t eb = std::bit_cast<std::uint32_t>(e);
  if (kept && kept->valid && kept->e == eb) {
    g_mass_q2max = g_mass_q2min = g_mass_dsig = lepton_mass(ipar, 0.0f);
    return kept->sigma;
  }
  const float q2maxx = fnq2max(e, ipar);
  float q2minx = fnq2min(e, ipar);
  if (q2minx < 0.0f) q2minx = 0.0f;
  const double s =
      dgauss([](double q2, void*) { return dnela(q2); }, nullptr, q2minx, q2maxx, 1e-7);
  const float sigma = static_cast<float>(s);
  if (kept) {
    float lo, hi;
    kept->valid = sigma > 0.0f && q2_limits(e, lepton_mass(ipar, 0.0f), lo, hi);
    kept->e = eb;
    kept->sigma = sigma;
  }
  return sigma;
}

namespace {
// Electron flavour of the same lepton number, 0 for a code that is not a
// neutrino.
int electron_flavour(int ipar) {
  if (ipar == 12 || ipar == 14 || ipar == 16) return 12;
  if (ipar == -12 || ipar == -14 || ipar == -16) return -12;
  return 0;
}

float nc_fraction(float sigma, int ipar, int itarg) {
  if (ipar > 0) {
    float r = 0.153f * sigma;
    if (itarg == 2112) r = r * 1.5f;
    return r;
  }
  return 0.218f * sigma;
}
} // namespace

float fnelscrn(float e, int ipar, int itarg) {
  if (itarg != 2212 && itarg != 2112) {
    fort_print({" FNELSCRN : INPUT NUCLEON ERROR : ", itarg});
    return 0.0f;
  }
  const int ie = electron_flavour(ipar);
  if (ie == 0) {
    fort_print({" FNELSCRN : INPUT PARTICLE ERROR : ", ipar});
    return 0.0f;
  }
  return nc_fraction(fnelscrs(e, ie), ipar, itarg);
}

float fnelspan(float e, int ipar, int itarg) {
  if (itarg != 2212 && itarg != 2112) return 0.0f;
  const int ie = electron_flavour(ipar);
  if (ie == 0) return 0.0f;
  return nc_fraction(fnelspau_select(e, ie), ipar, itarg);
}
