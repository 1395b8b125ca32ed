// Test helpers for the Lund layer: the deep-inelastic driver's settings
// and an initialisation for a neutrino on a nucleon.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/base/random.h"
#include "core/base/records.h"
#include "deps/lund/lund.h"

// Event counts: fewer under the sanitizers.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLundScale = 4;
#else
constexpr int kLundScale = 1;
#endif

inline const char* lund_beam_name(int kf) {
  switch (kf) {
  case 12:
    return "nu_e";
  case -12:
    return "nu_e~";
  case 14:
    return "nu_mu";
  case -14:
    return "nu_mu~";
  case 16:
    return "nu_tau";
  default:
    return "nu_tau~";
  }
}

// The driver's settings for parton-density set NEPDF with Bodek-Yang switch
// NEBODEK, decay switches included (TAUSTABLE keeps the tau).
inline void lund_driver_settings(int nepdf, int nebodek, bool taustable = true) {
  veskdis.nepdf = nepdf;
  veskdis.nebodek = nebodek;
  lurandom(&rlu);
  pypars.ibodek = nebodek;
  pydefaults();
  ludat3_defaults();
  pydensity(nullptr, 0.0);
  pysubs.ckin1 = 0.001;
  pysubs.ckin5 = 0.0001;
  pypars.parp2 = 0.001;
  pypars.mstp52 = 2;
  pypars.mstp51 = 5000 + nepdf;
  pysubs.ckin39 = nebodek == 1 ? 0.0 : (nepdf == 7 ? 0.23 : 0.8);
  for (int kf : {111, 221, 311, 223, 130, 310}) ludat3.mdcy[lucomp(kf) - 1][0] = 0;
  ludat3.mdcy[lucomp(331) - 1][0] = 1;
  if (taustable) ludat3.mdcy[lucomp(15) - 1][0] = 0;
}

// True for the weakly decaying particles that a bubble chamber sees as
// tracks (or V0s) of their own at the primary vertex: K_S, K_L, the
// hyperons Lambda, Sigma+-, Xi, Omega, the weakly decaying charm hadrons
// and the tau.
inline bool lund_weak(int kf) {
  switch (kf < 0 ? -kf : kf) {
  case 15:
  case 130:
  case 310:
  case 3122:
  case 3222:
  case 3112:
  case 3312:
  case 3322:
  case 3334:
  case 411:
  case 421:
  case 431:
  case 4122:
  case 4232:
  case 4132:
  case 4332:
    return true;
  default:
    return false;
  }
}

// The driver's kinematic settings with the decay switches of a count at
// the primary vertex: strong and electromagnetic decays at the library
// defaults (eta, eta', omega, rho, K*, Delta, Sigma*, Sigma0, ... decay;
// K0 becomes K_S or K_L), the weakly decaying particles of lund_weak kept
// whole, and the pi0 kept (it is neutral, its Dalitz pairs are no tracks).
inline void lund_vertex_settings(int nepdf, int nebodek) {
  lund_driver_settings(nepdf, nebodek);
  ludat3_defaults();
  for (int kf : {15, 111, 130, 310, 3122, 3222, 3112, 3312, 3322, 3334, 411, 421, 431, 4122, 4232,
                 4132, 4332})
    ludat3.mdcy[lucomp(kf) - 1][0] = 0;
}

// Initialises the layer for neutrino BEAM (code) with momentum PNU on
// target TARGET (2212, 2112) with momentum PN (GeV/c); true on success.
inline bool lund_init(int beam, int target, const double pnu[3], const double pn[3]) {
  for (int j = 0; j < 3; ++j) {
    lujets.p[0][j] = pnu[j];
    lujets.p[1][j] = pn[j];
  }
  return pyinit("USER", lund_beam_name(beam), target == 2212 ? "p+" : "n0", 0.0) == 0;
}

// Neutrino of energy E along +z on a nucleon at rest.
inline bool lund_init_at_rest(int beam, int target, double e) {
  const double pnu[3] = {0.0, 0.0, e}, pn[3] = {0.0, 0.0, 0.0};
  return lund_init(beam, target, pnu, pn);
}
