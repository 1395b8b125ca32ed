// Parton showers of the Lund layer: the time-like (final-state) shower of
// an outgoing parton, ordered in virtuality with angular ordering, and the
// space-like (initial-state) backward evolution of the struck parton with
// the nucleon's own densities.  Energies, momenta and masses in GeV.
#pragma once

#include "deps/lund/luvec.h"

constexpr int kLuShowMax = 400; // partons of one time-like shower tree

// One parton of a time-like shower tree: code (21 gluon, 22 photon),
// colour and anticolour labels, energy, virtuality t (the squared mass once
// built), energy fraction z of the first daughter, largest opening angle
// allowed by coherence, daughters (-1: final), four-momentum.
struct LuShowParton {
  int kf, col, acol;
  double e, tmax, t, z, thmax;
  int d1, d2;
  LuV4 p;
};

// A time-like shower: partons 0..n-1, the top parton at 0; ncol is the
// next free colour label.
struct LuShower {
  int n, ncol;
  LuShowParton q[kLuShowMax];
};

// Shower constants: QCD cut-off Q0 and photon cut-off (GeV), Lambda_QCD
// (GeV) of alpha_s at the branching transverse momentum; alpsfix > 0 fixes
// alpha_s to that value (test seam); qed = false switches photon emission
// off quarks off.
struct LushowRecord {
  double q0, q0gamma, lambda, alpsfix;
  bool qed, coherence;
};
extern LushowRecord lushow;

// First-order alpha_s at squared transverse momentum PT2 (GeV^2).
double lu_alphas(double pt2);

// Virtuality of one time-like parton KF of energy E evolved down from TMAX
// (GeV^2) under the opening-angle limit THMAX (rad): returns true with the
// branching virtuality T, energy fraction Z and daughter codes KD1, KD2, or
// false when the parton reaches the cut-off without branching.
bool lushow_evolve(int kf, double e, double tmax, double thmax, double& t, double& z, int& kd1,
                   int& kd2);

// Builds the shower tree of parton KF (colours COL, ACOL) of estimated
// energy E from the largest virtuality TMAX into SH; returns the jet's
// squared mass.
double lushow_tree(LuShower& sh, int kf, int col, int acol, int ncol, double e, double tmax);

// Lowers the jet virtuality of SH below its present value (the jet did not
// fit) and rebuilds the tree; returns the new squared mass.
double lushow_lower(LuShower& sh);

// Gives every parton of SH its four-momentum from the jet momentum PJET
// (mass squared equal to the tree's); false when the energy sharing of a
// branching does not fit the actual jet energy.
bool lushow_kinematics(LuShower& sh, const LuV4& pjet);

// One initial-state emission of the backward evolution.
struct LuIsrEmission {
  int kf;    // emitted parton
  int ka;    // the parent of the step (one step further from the hard scattering)
  double dx; // its share of the nucleon's light-cone momentum
  double ptx, pty;
};

// Momentum densities x f(x) of the nucleon at X and squared scale Q2,
// indexed by parton code + 5 (quarks -5..5), gluon in GLU.
using LuNucleonDensity = void (*)(double x, double q2, double f[11], double& glu);

// Backward evolution of struck parton KB at X from Q2MAX down to the
// cut-off Q0^2 at c.m. energy RS (GeV): emitted partons (at most NMAX) go
// to EM, the initiator's code and momentum fraction to KINIT, XINIT.
// Returns the number of emissions.
int lussp_evolve(int kb, double x, double q2max, double rs, LuNucleonDensity dens,
                 LuIsrEmission* em, int nmax, int& kinit, double& xinit);
