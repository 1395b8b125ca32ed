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

// ---------------------------------------------------------------------------
// Pion cascade: partial-wave combinations and the quasi-elastic flag.

// A complex amplitude as a pair of single-precision reals.
struct EfComplex {
  float re, im;
};

// Pion-nucleon partial-wave combinations of the latest pair (S: 1/MeV,
// P: 1/MeV^3, D: 1/MeV); S and P medium-corrected, D free.
struct PshiftRecord {
  EfComplex s11, s31;   // S11, S31
  EfComplex p1nf, p3nf; // P11 + 2 P13, P31 + 2 P33
  EfComplex p1sf, p3sf; // P11 - P13, P31 - P33
  EfComplex d1nf, d1sf; // 2 D13 + 3 D15, D13 - D15
};

// 1 when the latest quasi-elastic step could choose no reaction mode.
struct EflagRecord {
  int32_t eflag;
};

extern PshiftRecord pshift;
extern EflagRecord eflag;
