// Particle data of the hadronisation layer: the compiled particle and decay
// table, compressed codes, charges and masses of hadrons, leptons, quarks
// and diquarks.  Masses in GeV, lifetimes c*tau in mm.
#pragma once

#include <cstdint>

// One particle of the table (the antiparticle shares the entry).
struct LuParticle {
  int32_t kf;    // PDG code of the particle
  int8_t chg3;   // 3 x electric charge
  int8_t anti;   // 1: the negative code is the antiparticle
  int8_t decay;  // default decay switch (1 decays)
  double m0;     // nominal mass
  double width;  // Breit-Wigner width (0: fixed mass)
  double mdev;   // largest allowed deviation from m0
  double ctau;   // proper lifetime c*tau (0: not recorded)
  int16_t first; // first channel in lu_channels
  int16_t nch;   // number of channels
};

// One decay channel; products are written for the particle.
struct LuChannel {
  double br;       // branching ratio, percent
  int32_t me;      // matrix-element code
  int32_t np;      // number of products (1-5)
  int32_t kfdp[5]; // product codes
};

constexpr int kLuParticles = 66;
constexpr int kLuChannels = 415;
constexpr int kLuGenericFirst = 411; // generic charm-hadron table
constexpr int kLuGenericCount = 4;
constexpr int kLuSpectator = 90; // product code of the spectator diquark

extern const LuParticle lu_particles[kLuParticles];
extern const LuChannel lu_channels[kLuChannels];

// Decay switches, one per compressed code: mdcy[kc-1][0] is 1 when the
// particle (and its antiparticle) decays, [1] its first channel, [2] the
// number of channels.  Initialised to the library defaults.
struct Ludat3Record {
  int32_t mdcy[kLuParticles][3];
};
extern Ludat3Record ludat3;

// Restores every decay switch of ludat3 to the library default.
void ludat3_defaults();

// Compressed code KC (1-based index into lu_particles) of code KF; 0 for a
// code that is not in the table, for the negative code of a self-conjugate
// particle, and for quarks, diquarks and internal codes.
int lucomp(int kf);

// 3 x charge of KF: table particles, quarks (1-5) and diquarks; 0 otherwise.
int luchge(int kf);

// Nominal mass of KF (GeV): table mass of a particle; current mass of a
// quark; diquark mass from the constituent-mass formula; 0 otherwise.
double ulmass(int kf);

// Constituent mass of a quark (GeV), or the sum of the two constituent
// masses of a diquark; used for string thresholds.
double luconm(int kf);

// True when KF is a diquark code (1000a + 100b + 2s + 1, a >= b).
inline bool lu_isdiquark(int kf) {
  const int a = kf < 0 ? -kf : kf;
  return a > 1000 && a < 10000 && (a / 10) % 10 == 0;
}

// True for quark and diquark codes.
inline bool lu_isparton(int kf) {
  const int a = kf < 0 ? -kf : kf;
  return (a >= 1 && a <= 8) || lu_isdiquark(kf);
}

// Baryon number times 3 of KF (quarks +1, diquarks +2, baryons +3).
int lubaryon3(int kf);
