// Parton showers of the Lund layer: the time-like (final-state) shower of
// an outgoing parton, ordered in virtuality with angular ordering, and the
// space-like (initial-state) backward evolution of the struck parton with
// the nucleon's own densities.  Energies, momenta and masses in GeV.
#pragma once

#include "deps/lund/luvec.h"

constexpr int kLuShowMax = 400; // partons of one time-like shower tree

// One parton of a time-like shower tree: code (21 gluon, 22 photon, or a
// charged lepton), colour and anticolour labels, energy, virtuality t (the
// squared mass once built), energy fraction z of the first daughter,
// largest opening angle allowed by coherence, daughters (-1: final),
// mother (-1: the top parton), four-momentum.
struct LuShowParton {
  int kf, col, acol;
  double e, tmax, t, z, thmax;
  int d1, d2, mo;
  LuV4 p;
};

// A time-like shower: partons 0..n-1, the top parton at 0; ncol is the
// next free colour label.  shat > 0 is the squared mass of the pair the
// top parton belongs to (its first gluon emission is then corrected to the
// first-order matrix element, when lushow.mstj47 asks for it); partner is
// the momentum of the top parton's colour partner (zero: none), the
// reference of the coherence azimuth of its first branching.
struct LuShower {
  int n, ncol;
  double shat;
  LuV4 partner;
  LuShowParton q[kLuShowMax];
};

// Shower constants: QCD cut-off Q0 and photon cut-off (GeV), Lambda_QCD
// (GeV) of alpha_s at the branching transverse momentum; alpsfix > 0 fixes
// alpha_s to that value (test seam).  mstj41: 1 QCD branchings only, 2
// also photons off quarks and charged leptons (default).  coherence:
// angular ordering.  mstj46: azimuths of the branchings, 0 isotropic, 1
// gluon polarisation, 2 coherence azimuth (emission drawn towards the
// colour partner), 3 both (default).  mstj47: 0 none, otherwise (default 3)
// the first gluon emission of a quark whose pair mass is given is
// corrected to the first-order q qbar g matrix element.
struct LushowRecord {
  double q0, q0gamma, lambda, alpsfix;
  int mstj41;
  bool coherence;
  int mstj46, mstj47;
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

// As lushow_evolve for the first branching of a quark KF in a pair of
// squared mass SHAT (GeV^2): its gluon emission follows the first-order
// matrix element (x1^2 + x2^2) / ((1 - x1)(1 - x2)), with x1 = z (1 + t/SHAT)
// and x2 = 1 - t/SHAT, where the gluon is closer to the quark (x1 < x2);
// beyond, the correction is capped at twice the shower density.
bool lushow_evolve_me(int kf, double e, double tmax, double thmax, double shat, double& t,
                      double& z, int& kd1, int& kd2);

// Azimuthal asymmetry of a gluon's branching about the plane of its
// production: the gluon of energy fraction XPROD from a quark (KPROD a
// quark code) or from a gluon (21) branches into KD1 with energy fraction
// Z; the azimuthal density is 1 + a cos(2 phi), returns a (polarisation
// degree of the production times analysing power of the branching).
double lushow_polasym(int kprod, double xprod, int kd1, double z);

// Builds the shower tree of parton KF (colours COL, ACOL) of estimated
// energy E from the largest virtuality TMAX into SH (SH.shat and
// SH.partner as set by the caller); returns the jet's squared mass.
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
  double q2; // space-like virtuality of the step (GeV^2): the emitted parton's largest virtuality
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
