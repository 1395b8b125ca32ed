// Observables of the last bound quasi-elastic event in nework, for tests
// that compare generated events with integrals of the sampler.
#pragma once

#include <cmath>

#include "core/base/records.h"

// Struck nucleon momentum P (GeV/c), cosine C of its angle to the neutrino
// and Q^2 (GeV^2) for a lepton of mass MLEP (GeV), in double precision.
struct QeEventObs {
  double p, c, q2;
};

inline QeEventObs qe_event_obs(float mlep) {
  const float* k = nework.pne[0];
  const float* t = nework.pne[1];
  const float* l = nework.pne[2];
  const double ek = std::sqrt(double(k[0]) * k[0] + double(k[1]) * k[1] + double(k[2]) * k[2]);
  const double l2 = double(l[0]) * l[0] + double(l[1]) * l[1] + double(l[2]) * l[2];
  const double el = std::sqrt(l2 + double(mlep) * mlep);
  const double kl = double(k[0]) * l[0] + double(k[1]) * l[1] + double(k[2]) * l[2];
  const double pt = std::sqrt(double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2]);
  const double kt = double(k[0]) * t[0] + double(k[1]) * t[1] + double(k[2]) * t[2];
  return {pt, pt > 0.0 ? kt / (ek * pt) : 1.0, 2.0 * (ek * el - kl) - double(mlep) * mlep};
}
