// Nucleon-nucleon collisions of the nucleon cascade: cross-section and
// resonance tables, the collision kernel, its kinematic routines, the
// elastic-angle samplers, and the two routines the fixed-nucleus tracker's
// steps share (nuchis, nuckin).  Single precision; MeV, MeV/c, fm; cross
// sections in mb.  Tables are 0-based arrays of the 1-based entries.
#pragma once

// Free nucleon-nucleon cross sections, 0.01 mb, every 20 MeV of the moving
// nucleon's kinetic energy T in the struck nucleon's rest frame.  pp: like
// pair (pp or nn), pn: unlike pair.
constexpr int kNnElastic = 176; // T = 0 ... 3500
constexpr int kNnOnePion = 158; // T = 360 ... 3500
constexpr int kNnTwoPion = 130; // T = 920 ... 3500
extern const float xepp[kNnElastic];
extern const float xepn[kNnElastic];
extern const float xspp[kNnOnePion];
extern const float xspn[kNnOnePion];
extern const float xdpp[kNnTwoPion];
extern const float xdpn[kNnTwoPion];

// Delta mass (MeV) at cumulative probability (i - 1)/100.
extern const float dmin[101];
// Largest reachable cumulative Delta-mass probability x 1e4 and the largest
// N Delta phase-space weight / 100, at t = 300 + 20 (i - 1) MeV.
extern const float frinn[161];
extern const float fmxsm[161];
// Largest Delta Delta phase-space weight / 100 at T = 920 + 20 (i - 1).
extern const float fmxdn[130];
// Probability x 1e4 of the first charge pattern of an unlike-pair Delta
// Delta final state, T = 20 (i - 1).
extern const float fsln[176];

// Elastic angular distributions.  Like pairs: rows (T, bin probabilities of
// |cos|) for 500-1000 MeV (pdci) and 1000-3500 MeV (pdch).
extern const float pdci[5][12];
extern const float pdch[5][11];
// Unlike pairs below 740 MeV: columns (w1 ... w5) every 20 MeV from 0
// (dcln) and from 300 (dcin).
extern const float dcln[16][5];
extern const float dcin[23][5];
// Unlike pairs from 740 MeV: backward-hemisphere probability every 20 MeV
// from 660 (dchn); rows (T, cumulative bins) forward (dchna) and backward
// (dchnb).
extern const float dchn[143];
extern const float dchna[4][9];
extern const float dchnb[5][12];

// Collision test of the current step from nrcms, nrint and nucres: IDES 1
// none, -1 elastic, -2 one pion, -3 two pions (final state in nucnewprd).
void nrnuc(int& ides);

// Test seam: the collision test the nucleon cascade calls at each step in
// place of nrnuc (nullptr restores nrnuc).
using NrCollision = void (*)(int& ides);
void nrprton_set_collision(NrCollision collide);

// Lookup on the grid (i - 1) STEP, i = 1 ... NPT: read tab(IHI) FRAC +
// tab(ILO) (1 - FRAC); the last value beyond the end, the first below it.
void nrhis(float x, float step, int npt, int& ilo, int& ihi, float& frac);

// Final state of channel IQQ (1 elastic, 2 N Delta, 3 Delta Delta) for a
// moving nucleon of energy EINEQ (MeV, struck-nucleon frame) and charge
// ICHINT: 4-momenta PNN[slot] in the nucleus frame and charges CHNN.
// Returns 0, or 1 when the Delta-mass sampling found no point (the
// collision is then dropped).
int nrprd(int iqq, float eineq, int ichint, float pnn[4][4], float chnn[4]);

// Two-body decay of mass AMD with 4-momentum PRES into masses AM1, AM2:
// PDEC[0], PDEC[1] their 4-momenta in the frame of PRES.
void nr2iso(float amd, float am1, float am2, const float pres[4], float pdec[2][4]);

// VEC = ABSP x unit vector at polar cosine COST and azimuth PHI about z;
// COST > 1 and PHI < 0 are drawn (ranf, cosine first).
void nrranve(float absp, float vec[3], float cost, float phi);

// CS, SS: cosine and sine of an angle uniform in [0, 2 pi) (von Neumann).
void nrazio(float& cs, float& ss);

// (PNEW, ENEW): (P, E) in the frame moving with velocity BETA.
void nrllor(float pnew[3], float& enew, const float p[3], float e, const float beta[3]);

// VOUT: unit vector at polar cosine COST and azimuth PHI about the unit
// vector DIR (random values as in nrranve).
void nrcone(const float dir[3], float vout[3], float cost, float phi);

// N 4-vectors into (ISIGN +1) or out of (ISIGN -1) the rest frame of PREF.
void nrloren(const float pref[4], const float* pin, float* pout, int n, int isign);

// Centre-of-mass cosine of an elastic collision at kinetic energy T (MeV)
// of a moving nucleon of charge ICH on a struck nucleon KTGT (non-zero:
// proton); 2 asks the caller for a uniform cosine.
float nrcst(float t, int ich, int ktgt);

// Like-pair cosine from the rows of TAB (NCOL reals each, 5 rows); IERR 1
// when T lies beyond the rows or no bin is found.
void nrctpp(const float* tab, int ncol, float t, float& cost, int& ierr);

// Unlike-pair cosine below 740 MeV.
void nrctpnl(const float tlow[16][5], const float tmid[23][5], float t, float& cost);

// Unlike-pair cosine from 740 MeV; IERR 1 when no row or bin is found.
void nrctpnh(const float tback[143], const float tfwd[4][9], const float tbwd[5][12], float t,
             float& cost, int& ierr);

// Lookup on the grid (i - 1) STEP, i = 1 ... N, for the tracker's steps:
// the last value beyond the end, the first below the start.
void nuchis(float x, float step, int n, int& lo, int& hi, float& frac);

// Tracker two-body kinematics: particle 1 (mass M1) along DIR and a
// 939 MeV nucleon back to back with momentum PCM in the frame of nuccms;
// laboratory momentum P1, its magnitude P1ABS, energy E1, nucleon
// momentum PN.
void nuckin(const float dir[3], float pcm, float m1, float& pn, float p1[3], float& p1abs,
            float& e1);
