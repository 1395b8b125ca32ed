// Deep-inelastic neutrino-nucleon events for the generator: the hard
// process from the parton densities (charged and neutral current together),
// primordial transverse momentum and beam remnant, Lund string
// fragmentation (strings that carry gluons as kinked strings) with the
// collapse of small systems, and particle decays,
// delivered in a JETSET-style event record.  Initial-state shower on the
// nucleon side (its emitted partons shower on as time-like partons),
// final-state shower of the outgoing parton and photons off the charged
// lepton, which keeps the generated x and Q^2.
//
// Use: hand the layer its random source (lurandom), fill lines 1 and 2 of
// lujets with the three-momenta (GeV/c) of the neutrino and the nucleon,
// set pysubs/pypars/ludat3, call pyinit once for these momenta, then pyevnt
// for each event.  Every random number comes from that one source.
// Nothing is printed per event.
#pragma once

#include <cstdint>

#include "deps/lund/ludata.h"

constexpr int kLuMaxLines = 4000;

// Uniform random numbers in (0, 1); the argument is ignored.
using LuRandomFn = float (*)(int);

// Sets the layer's random source (the caller's generator).  Drawing
// before it is set is a fatal error.
void lurandom(LuRandomFn fn);

// The next number of the random source, in double precision.
double lu_rndm();

// Event record.  Line i (1-based) is k[i-1], p[i-1], v[i-1]:
// k: status, particle code, mother line, first and last daughter line
//    (0: none); status 1 stable (or last parton of a string), 2 parton
//    followed by more of its string, 11 decayed or fragmented, 12
//    fragmented parton (from 2), 21 documentation; codes 91 cluster, 92
//    string;
// p: px, py, pz, E, m (GeV);
// v: production vertex x, y, z, t (mm, not filled: 0) and, for a decayed
//    particle, its proper lifetime c*tau (mm).
struct LujetsRecord {
  int32_t n;
  int32_t k[kLuMaxLines][5];
  double p[kLuMaxLines][5];
  double v[kLuMaxLines][5];
};
extern LujetsRecord lujets;

// Kinematic limits of the hard process (GeV, GeV^2): sqrt(s-hat) >= ckin1;
// pT-hat >= ckin3, or >= max(ckin3, ckin5) when both outgoing particles
// are lighter than ckin6; W^2 = Q^2 (1 - x) / x between ckin39 and ckin40
// (ckin40 < 0: no upper limit).
struct PysubsRecord {
  double ckin1, ckin3, ckin5, ckin6, ckin39, ckin40;
};
extern PysubsRecord pysubs;

// Parton densities: mstp52 = 2 takes them from PDFLIB, set mstp51 =
// 1000 * group + set; ibodek is the Bodek-Yang switch of the density
// routines (a change selects the set again, since its minimum Q^2 depends
// on it); pyinit refuses a c.m. energy below parp2 (GeV).  mstp61 = 1
// switches the initial-state shower on, mstp71 = 1 the final-state showers
// (of the outgoing parton, photons off the charged lepton, and of the
// partons emitted by the initial-state shower; both on by default, 0
// off).  mstp63: time-like showers of the initial-state emissions, 0 none,
// 1 up to the virtuality their energy allows, 2 (default) also at most the
// space-like virtuality of the step that emitted them.
struct PyparsRecord {
  int32_t mstp51, mstp52;
  double parp2;
  int32_t ibodek;
  int32_t mstp61, mstp71, mstp63;
};
extern PyparsRecord pypars;

// Restores pysubs and pypars to the library defaults (ckin1 = 2, ckin3 = 0,
// ckin5 = 1, ckin6 = 1, ckin39 = 4, ckin40 = -1; mstp51 = 9, mstp52 = 1,
// parp2 = 10, both showers on, mstp63 = 2; ibodek is kept).
void pydefaults();

// Initialises the generator for beam BEAM (names "nu_e", "nu_e~", "nu_mu",
// "nu_mu~", "nu_tau", "nu_tau~") on target TARGET ("p+", "n0") in frame
// FRAME ("USER": three-momenta from lines 1 and 2 of lujets; energies from
// the table masses).  Trailing blanks are ignored; WIN is not used.
// Returns 0, or 1 after printing a line for an unknown frame, beam or
// target, a c.m. energy below parp2 or densities other than PDFLIB's.
int pyinit(const char* frame, const char* beam, const char* target, double win);

// Generates one complete event in lujets, in the frame of pyinit.  Returns
// 0; 1 when no event could be built within the layer's retry limits (not
// expected; lujets then holds only the two beam lines).
int pyevnt();

// Samples only the hard-process kinematics of the current initialisation
// (x, y, channel, outgoing parton) into pyhard, without lepton placement,
// remnant or hadronisation; 1 when no point is found.  For tests of the
// cross section.
int pysamplehard();

// Proton momentum densities in PDFLIB's convention at X and SCALE = Q (GeV):
// u valence, d valence, u-bar, d-bar, s, c, b, t, gluon.
using LuDensityFn = void (*)(double x, double scale, double& upv, double& dnv, double& usea,
                             double& dsea, double& str, double& chm, double& bot, double& top,
                             double& glu);

// Replaces the PDFLIB densities by FN with minimum scale^2 Q2MIN (test
// seam); a null FN restores PDFLIB.
void pydensity(LuDensityFn fn, double q2min);

// What pyevnt generated for the last event: Bjorken x, Q^2 (GeV^2), the
// lepton-side y of the hard process (Q^2 / s-hat), W (GeV), current (1 CC,
// 0 NC), struck and outgoing parton codes, the number of kinematic
// redraws, the initiator on the nucleon side (the struck parton when the
// initial-state shower emitted nothing; 21 gluon) and the numbers of
// initial-state emissions, final-state gluon and quark-antiquark
// branchings, and photons off quarks; photons off the charged lepton and
// branchings in the showers of the initial-state emissions.  W is the
// mass of lepton-side q plus nucleon, photons off the lepton included.
// For tests and diagnostics.
struct PyhardRecord {
  double x, q2, yhat, w;
  int32_t icc, kfin, kfout, nredraw;
  int32_t kfinit, nisr, nfsr, ngamma;
  int32_t nglep, nisrfsr;
};
extern PyhardRecord pyhard;
