// Hadron level of the Lund layer: flavour choice at a string break,
// transverse momentum, longitudinal fragmentation function, hadron masses,
// string fragmentation, collapse of small systems and particle decays,
// working on the lujets record.  Energies, momenta and masses in GeV.
#pragma once

#include "deps/lund/lund.h"

// Flavour at a string break.  With KFL2 = 0: KFL1 is the flavour of the
// string end being eaten (quark, antiquark, diquark or antidiquark); a new
// flavour KFL3 is chosen (the end that remains is -KFL3) and the hadron of
// KFL1 and KFL3 is returned.  With KFL2 != 0: the hadron made of KFL1 and
// KFL2 is returned (KFL3 = 0); 0 when they cannot form one (two diquarks,
// or a popcorn draw at a diquark: the caller repeats).  NOPOP = true skips
// that popcorn draw.
int lukfdi(int kfl1, int kfl2, int& kfl3, bool nopop = false);

// Transverse momentum (PX, PY) of a string break (GeV): Gaussian of width
// 0.36 GeV, doubled in 1% of the breaks, uniform azimuth.
void luptdi(double& px, double& py);

// Light-cone fraction z of a hadron of squared transverse mass MT2 (GeV^2)
// taken from end KFL1 with new flavour KFL3: Lund symmetric function with
// the Bowler term for charm and bottom ends.
double luzdis(int kfl1, int kfl3, double mt2);

// Samples f(z) ~ z^-c (1-z)^a exp(-b/z) on (0, 1) exactly (b > 0, a > 0).
double luzsample(double a, double c, double b);

// Mass of KF (GeV): hadrons of width above 1e-4 GeV get a truncated
// Breit-Wigner mass (one rlu draw); others the nominal mass.
double lumass(int kf);

// Frame in which lujets is processed: m maps the record's four-vectors
// (px, py, pz, E) to the output frame (only the energy test of the cluster
// collapse uses it).  The identity unless the event generator sets it.
struct LuframeRecord {
  double m[4][4];
};
extern LuframeRecord luframe;

// Sets luframe to the identity.
void luframe_identity();

// Collapses each colour singlet of the record whose mass is less than
// 1 GeV above its endpoint constituent masses into one or two hadrons.
// Returns 0, or 1 when the event cannot be handled (the caller builds a new
// event).
int luprep();

// Fragments the string whose first parton is line IP: lines of status 2
// up to the first of status 1, a quark or diquark at each end and gluons
// between them (a kinked string of one region per pair of neighbouring
// partons).  Returns 0, or 1 after 100 failed attempts.
int lustrf(int ip);

// Decays the particle at line IP.  Returns 0, or 1 when no decay fits.
int ludecy(int ip);

// Hadron level of the whole record: collapse of small systems, then, in
// record order, fragmentation of every string and decay of every particle
// whose decay switch is on.  Returns 0, or 1 on failure (new event).
int luexec();

// Two-body decay momentum of mass M into masses M1, M2 (0 if closed).
double lupawt(double m, double m1, double m2);
