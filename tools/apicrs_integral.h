// Integration of the deep-inelastic differential cross section dndxdy over
// x and y inside a window of the hadronic mass W, as the multi-pion
// generator defines W: W^2 = (1 - x)(M^2 + 2 M E y) with M = 0.938 GeV.
// Shared by the table program and its test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/dis/disxsec.h"

namespace apicrs_int {

// Gauss-Kronrod 7/15 nodes and weights on [-1, 1].
inline constexpr double kXgk[8] = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.000000000000000000000000000000000};
inline constexpr double kWgk[8] = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
inline constexpr double kWg[4] = {
    0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// Integral of F over [A, B] with one GK15 rule; ERR the |K15 - G7| estimate.
template <class F>
double gk15(F& f, double a, double b, double& err) {
  const double c = 0.5 * (a + b), h = 0.5 * (b - a);
  const double fc = f(c);
  double rk = fc * kWgk[7], rg = fc * kWg[3];
  for (int j = 0; j < 7; ++j) {
    const double dx = h * kXgk[j];
    const double s = f(c - dx) + f(c + dx);
    rk += kWgk[j] * s;
    if (j % 2 == 1) rg += kWg[j / 2] * s;
  }
  err = std::fabs((rk - rg) * h);
  return rk * h;
}

// Globally adaptive GK15 integration over the pieces of [BP[0], BP[NBP-1]]
// (increasing break points): bisects the piece of largest error until the
// summed error is below EPS * |integral| or MAXPIECES pieces are in use.
template <class F>
double qag(F&& f, const double* bp, int nbp, double eps, int maxpieces = 400) {
  constexpr int kMax = 400;
  if (maxpieces > kMax) maxpieces = kMax;
  double lo[kMax], hi[kMax], val[kMax], er[kMax];
  int n = 0;
  for (int i = 0; i + 1 < nbp; ++i) {
    if (!(bp[i + 1] > bp[i])) continue;
    lo[n] = bp[i], hi[n] = bp[i + 1];
    val[n] = gk15(f, lo[n], hi[n], er[n]);
    ++n;
  }
  if (n == 0) return 0.0;
  for (;;) {
    double tot = 0.0, terr = 0.0;
    int worst = 0;
    for (int i = 0; i < n; ++i) {
      tot += val[i];
      terr += er[i];
      if (er[i] > er[worst]) worst = i;
    }
    if (terr <= eps * std::fabs(tot) || n >= maxpieces) return tot;
    const double m = 0.5 * (lo[worst] + hi[worst]);
    if (!(m > lo[worst] && m < hi[worst])) return tot;
    lo[n] = m, hi[n] = hi[worst];
    val[n] = gk15(f, m, hi[worst], er[n]);
    hi[worst] = m;
    val[worst] = gk15(f, lo[worst], m, er[worst]);
    ++n;
  }
}

inline double lepton_mass(int ipar) {
  switch (std::abs(ipar)) {
  case 12:
    return 0.00051099906;
  case 14:
    return 0.105658389;
  case 16:
    return 1.7771;
  default:
    return 0.0;
  }
}

// Charged-current cross section (1e-38 cm^2) of code IPAR on nucleon IHAD
// at energy E with WMIN < W < WMAX (WMAX <= 0: no upper limit), relative
// accuracy EPS of each of the nested integrals.
inline double sigma_w(int ipar, int ihad, double e, double wmin, double wmax, double eps) {
  constexpr double pmass = 0.938; // nucleon mass of the W sampler
  const double am = ihad == 2212 ? 0.93827231 : 0.93956563;
  const double ml = lepton_mass(ipar), ml2 = ml * ml;
  const double ymax = 1.0 - ml / e;
  double ylo = (wmin * wmin - pmass * pmass) / (2.0 * pmass * e);
  if (ylo < 0.0) ylo = 0.0;
  if (!(ymax > ylo)) return 0.0;
  auto inner = [&](double y) {
    const double elep = e * (1.0 - y);
    const double pl2 = elep * elep - ml2;
    if (pl2 < 0.0) return 0.0;
    const double plep = std::sqrt(pl2);
    const double q2max = 2.0 * e * elep - ml2 + 2.0 * e * plep;
    const double q2min = q2max > 0.0 ? ml2 * (4.0 * e * e * y + ml2) / q2max : 0.0;
    const double c = am * am + 2.0 * am * y * e;
    const double sy = pmass * pmass + 2.0 * pmass * e * y;
    double xlo = q2min / c;
    double xhi = std::min(q2max / c, 2.0 * y * e / (2.0 * y * e + am));
    xhi = std::min(xhi, 1.0 - wmin * wmin / sy);
    if (wmax > 0.0) xlo = std::max(xlo, 1.0 - wmax * wmax / sy);
    xlo = std::max(xlo, 1e-14);
    if (!(xhi > xlo)) return 0.0;
    auto fx = [&](double t) {
      const double x = std::exp(t);
      return x * dndxdy(ipar, ihad, 1, e, x, y);
    };
    // pieces of ln x: one, two, four ... units below the top
    double bp[12];
    const double tlo = std::log(xlo), thi = std::log(xhi);
    int nb = 0;
    bp[nb++] = tlo;
    for (double d : {32.0, 16.0, 8.0, 4.0, 2.0, 1.0, 0.5})
      if (thi - d > tlo) bp[nb++] = thi - d;
    bp[nb++] = thi;
    return qag(fx, bp, nb, eps * 0.2);
  };
  // pieces of y: eight equal ones, and the point where the upper W limit
  // starts to cut the x range
  double bp[12];
  int nb = 0;
  for (int i = 0; i <= 8; ++i) bp[nb++] = ylo + (ymax - ylo) * i / 8.0;
  if (wmax > 0.0) {
    const double y0 = (wmax * wmax - pmass * pmass) / (2.0 * pmass * e);
    if (y0 > ylo && y0 < ymax) {
      bp[nb++] = y0;
      std::sort(bp, bp + nb);
    }
  }
  return qag(inner, bp, nb, eps);
}

} // namespace apicrs_int
