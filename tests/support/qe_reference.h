// Independent evaluation of the quasi-elastic cross section on a nucleon at
// rest: the Llewellyn Smith formula in its usual tau form, Q^2 limits from
// two-body kinematics in the centre-of-mass frame, and GSL's adaptive
// quadrature.  Same physical constants as the generator, any axial mass.
#pragma once

#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qe_ref {

constexpr double kM = 0.938; // nucleon mass, GeV

inline double lepton_mass(int ipar) {
  switch (std::abs(ipar)) {
  case 12:
    return 0.000511;
  case 14:
    return 0.1057;
  default:
    return 1.7842;
  }
}

// Q^2 range for energy E: lepton emitted forward and backward in the
// centre-of-mass frame of neutrino and nucleon (equal nucleon masses).
inline bool q2_range(double e, double m, double& lo, double& hi) {
  const double s = kM * kM + 2.0 * kM * e;
  const double rs = std::sqrt(s);
  if (rs < kM + m) return false;
  const double k = (s - kM * kM) / (2.0 * rs);
  const double el = (s + m * m - kM * kM) / (2.0 * rs);
  const double pl = std::sqrt(el * el - m * m);
  lo = 2.0 * k * (el - pl) - m * m;
  hi = 2.0 * k * (el + pl) - m * m;
  return true;
}

struct Terms {
  double a, b, c;
};

// A, B, C of the Llewellyn Smith formula with dipole form factors.
inline Terms terms(double q2, double m, double ma) {
  const double tau = q2 / (4.0 * kM * kM);
  const double gd = 1.0 / std::pow(1.0 + q2 / 0.71, 2);
  const double ge = gd, gm = 4.71 * gd;
  const double f1 = (ge + tau * gm) / (1.0 + tau);
  const double xf2 = (gm - ge) / (1.0 + tau);
  const double fa = -1.267 / std::pow(1.0 + q2 / (ma * ma), 2);
  const double r = m * m / (4.0 * kM * kM);
  Terms t;
  t.a = (m * m + q2) / (kM * kM) *
        ((1.0 + tau) * fa * fa - (1.0 - tau) * f1 * f1 + tau * (1.0 - tau) * xf2 * xf2 +
         4.0 * tau * f1 * xf2 - r * ((f1 + xf2) * (f1 + xf2) + fa * fa));
  t.b = q2 / (kM * kM) * fa * (f1 + xf2);
  t.c = 0.25 * (fa * fa + f1 * f1 + tau * xf2 * xf2);
  return t;
}

// dsigma/dQ^2 in 1e-38 cm^2/GeV^2 (no limit test).
inline double dsigma(double e, int ipar, double q2, double ma = 1.21) {
  const double m = lepton_mass(ipar);
  const Terms t = terms(q2, m, ma);
  const double su = 4.0 * kM * e - q2 - m * m;
  const double sign = ipar > 0 ? -1.0 : 1.0;
  return 0.176 / (e * e) *
         (t.a + sign * t.b * su / (kM * kM) + t.c * su * su / (kM * kM * kM * kM));
}

// Integral of dsigma over [LO, HI] by GSL's QAG (61-point rule).
inline double integrate(double e, int ipar, double lo, double hi, double ma = 1.21) {
  struct P {
    double e, ma;
    int ipar;
  } par{e, ma, ipar};
  gsl_function f;
  f.function = [](double q2, void* v) {
    const P* p = static_cast<const P*>(v);
    return dsigma(p->e, p->ipar, q2, p->ma);
  };
  f.params = &par;
  gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
  double r = 0.0, err = 0.0;
  gsl_integration_qag(&f, lo, hi, 0.0, 1e-11, 1000, GSL_INTEG_GAUSS61, w, &r, &err);
  gsl_integration_workspace_free(w);
  return r;
}

// Total cross section on the full kinematic range, 0 below threshold.
inline double sigma(double e, int ipar, double ma = 1.21) {
  double lo, hi;
  if (!q2_range(e, lepton_mass(ipar), lo, hi)) return 0.0;
  return integrate(e, ipar, std::max(0.0, lo), hi, ma);
}

} // namespace qe_ref
