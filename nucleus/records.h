// Global records of the hadron transport in the nucleus that the
// generation core reads or writes.
#pragma once

#include <cstdint>

constexpr int kMaxSecondaries = 50; // capacity of piinth and omegaout

// Nucleon rescattering cards (group "NUCRES").
struct NucresRecord {
  int32_t nucrescat; // RESCAT: 1 on, 0 off
  float xnucfact;    // FACT: factor on all nucleon-nucleon cross sections
};

// Buffer of secondary hadrons made inside the nucleus (MeV/c, fm).
struct SecondaryBuffer {
  int32_t nsec;                     // entries used
  int32_t ipsec[kMaxSecondaries];   // codes
  float psec[kMaxSecondaries][3];   // momenta, MeV/c
  float possec[kMaxSecondaries][3]; // production points, fm
  int32_t iorgsec[kMaxSecondaries]; // event-vector entry of the parent
  int32_t iparsec;                  // entry being transported (set by the caller)
};

extern NucresRecord nucres;
extern SecondaryBuffer piinth;   // products of pion hadron production
extern SecondaryBuffer omegaout; // what omegas turn into
