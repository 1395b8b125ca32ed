// Physical q^2 limits of the resonance events in the nucleon rest frame, for
// tests that integrate the differential cross sections themselves.
#pragma once

#include <algorithm>
#include <cmath>

// q^2 range [LO, HI] (GeV^2) at neutrino energy E, lepton mass M and W
// (GeV) on a nucleon of mass 0.94 GeV, from the centre-of-mass energies and
// momenta (double precision); false when closed.
inline bool res_q2_limits(double e, double m, double w, double& lo, double& hi) {
  const double mn = 0.94, s = 2 * mn * e + mn * mn, rs = std::sqrt(s);
  if (rs < w + m) return false;
  const double lam = (s - (w + m) * (w + m)) * (s - (w - m) * (w - m));
  const double ek = (s - mn * mn) / (2 * rs), el = (s + m * m - w * w) / (2 * rs);
  const double pl = std::sqrt(std::max(0.0, lam)) / (2 * rs);
  hi = m * m - 2 * ek * (el - pl);
  lo = m * m - 2 * ek * (el + pl);
  return true;
}
