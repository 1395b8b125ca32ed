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
// Collision records shared by the nucleon cascade and the fixed-nucleus
// tracker, and the nucleon cascade's own records.  MeV, MeV/c, fm; slots
// and words are 1-based in the comments, 0-based in the arrays.

constexpr int kNrStack = 100; // rows of the nucleon stack (20 used)

// A particle being stepped (nrint: the cascade nucleon; nucint: the
// tracker's particle).  Nine reals.
struct CollParticleRecord {
  float amass;  // 1: mass
  float charge; // 2: charge (tag) as a real
  float e;      // 3: total energy
  float p[3];   // 4-6: momentum
  float dir[3]; // 7-9: unit vector along the momentum
};

// Medium and pair kinematics of the current step (nrcms: cascade; nuccms:
// tracker).  Ten reals and one integer.
struct CollFrameRecord {
  float rho10;   // 1: 0.1 x local density (fm^-3); x sigma (mb) = fm^-1
  float pfermi;  // 2: local Fermi momentum
  float amstar;  // 3: effective mass of the struck nucleon
  float s;       // 4: squared invariant mass of the pair, MeV^2
  float pdir[3]; // 5-7: unit vector of the pair's total momentum
  float beta[3]; // 8-10: minus the pair's centre-of-mass velocity
  int32_t iprot; // 11: 1 struck proton, 0 struck neutron
};

// Final state of one collision: slot 1 first nucleon, 2 first pion,
// 3 second nucleon, 4 second pion.
struct NucnewprdRecord {
  float pnn[4][4]; // [slot][px, py, pz, E]
  float chnn[4];   // charges of the slots
  float amnn[4];   // masses (written by the tracker only)
};

// Probability that the tracker's struck nucleon is a proton (0.5).
struct NucpartRecord {
  float pprot;
};

// Interaction type of the tracker's current step: 0 none, 1 absorption,
// 2 production, 3 scatter, 4 charge exchange.
struct PartnucintRecord {
  int32_t inttype;
};

// Nucleon stack of one cascade (slots 1-20 used; slot 1 the incoming one).
struct NrstackRecord {
  int32_t nstk;              // nucleons stacked
  float pstk[kNrStack][4];   // 4-momenta
  float chstk[kNrStack];     // charges, 1.0 proton, 0.0 neutron
  float amstk[kNrStack];     // masses, 939.0
  float posstk[kNrStack][3]; // where each was stacked
};

// Radial tables of the cascade: two radius distributions of other start
// modes (never filled), the density at the inner edge of each 0.2 fm bin
// (fm^-3, at most 50 bins) and the normalisation factor.
struct NrdisRecord {
  float rdis1[31];
  float rdis2[31];
  float rho[50];
  float fnorm;
};

// Proton fraction Z/A of the cascade's target.
struct NrpartRecord {
  float zfrac;
};

extern CollParticleRecord nrint;
extern CollParticleRecord nucint;
extern CollFrameRecord nrcms;
extern CollFrameRecord nuccms;
extern NucnewprdRecord nucnewprd;
extern NucpartRecord nucpart;
extern PartnucintRecord partnucint;
extern NrstackRecord nrstack;
extern NrdisRecord nrdis;
extern NrpartRecord nrpart;

// ---------------------------------------------------------------------------
// Records of the fixed-nucleus tracker and its kaon step.

// Radial tables of the tracker's fixed 16-nucleon nucleus, 30 bins of
// 0.2 fm: the radius distributions by nucleon content (cdf1) and by the
// fixed histogram (cdf2), the density at each bin's inner edge (fm^-3,
// normalised to the mass number) and the normalisation factor.
struct NucdisRecord {
  float cdf1[31];
  float cdf2[31];
  float dens[30];
  float fnorm;
};

// Masses (GeV) of the kaon step: words 3 proton, 4 neutron, 12 K0, 13 K+
// (1-based); the other words are not used.
struct MassesRecord {
  float am[16];
};

// Kaon scatterings made by the kaon step since the kaon transport last
// reset the count.
struct NuckstatRecord {
  int32_t nscat;
};

extern NucdisRecord nucdis;
extern NuckstatRecord nuckstat;
extern MassesRecord masses;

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
