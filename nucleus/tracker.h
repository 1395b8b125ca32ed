// Fixed-nucleus hadron tracker (16 nucleons, 6 fm, steps of 0.2 fm), its
// interaction steps for kaons, nucleons, pions, eta and omega, and the
// kaon-nucleon partial-wave amplitudes.  GeV at the tracker's interface,
// MeV, MeV/c, fm and mb inside.  Arrays of 3-vectors are [particle][xyz].
#pragma once

// Tracks particles 1..NI (start STPT fm, energy EI GeV, momentum PI GeV/c,
// mass UI GeV, charge tag CHI) and the products they make, which are
// appended behind them (at most NMAX particles in all; further products are
// dropped with a line).  Outgoing EO, PO, UO, CHO; NI becomes the number of
// particles tracked; DECP the final position (fm) of the last one.  KIND
// 1 upstream disc, 2 radius from cdf1, other from cdf2; MODE 1 start at the
// given points, 0 draw an offset into START, other keep START.  NI <= 0
// only builds the tables.
void partnuc(float a, float stpt[][3], float ei[], float pi[][3], float ui[], float chi[], int& ni,
             float eo[], float po[][3], float uo[], float cho[], float start[3], float decp[3],
             int kind, int mode, int nmax);

// One-time radial tables of the fixed nucleus, normalised to A nucleons.
void nucinit(float a);

// Density shape DENS at the N bin edges RMIN + RBIN (i - 1) (fm) and the
// shell contents SHELL (fm^3 x density).
void nucrodis(float rmin, float rbin, int n, float shell[], float dens[]);

// Density shape of the fixed nucleus at R (fm), not clamped.
float roxy(float r);

// Start offset START (fm) for start MODE and KIND.
void nucstp(float start[3], int mode, int kind);

// Collision kinematics nuccms of the tracked particle (nucint) with a
// nucleon of the local Fermi sea at radius R (fm); four ranf draws.
void nucfermi(float r);

// Prints the interaction type of the step (types 1-4).
void printinttype();

// Kaon step of length STEP (fm): may change the kaon's kind, energy and
// direction in nucint; IDES is always 1.
void nuckaon(int& ides, float step);

// Eight complex amplitudes AMP[k] = (re, im) at sqrt(s) = ECM (GeV) of
// anti-K N isospin 0 and 1, and of K N isospin 0 and 1.
void nucknkn0(float ecm, float amp[8][2]);
void nucknkn1(float ecm, float amp[8][2]);
void nucknknp0(float ecm, float amp[8][2]);
void nucknknp1(float ecm, float amp[8][2]);

// Linear interpolation of the N rows COEFFS on the increasing grid ENERGY
// at E, held at the first and last rows.
void nucclxint(float e, float amp[8][2], const float energy[], const float coeffs[][8][2], int n);

// SIGMA (mb): integrated cross section of amplitudes AMP at collision-frame
// momentum P (GeV/c).
void nuckcrs(float p, const float amp[8][2], float& sigma);

// POUT: unit vector at a polar angle about PDIR drawn from the
// differential cross section of AMP at momentum P, random azimuth.  PDIR
// and POUT may be the same array.
void nuckdir(const float pdir[3], float p, const float amp[8][2], float pout[3]);

// DSIG: unnormalised differential cross section of AMP at cosine X.
void nucdcrs(float p, const float amp[8][2], float x, float& dsig);

// PL: Legendre polynomial P_L(X).
void nucplgndr(int l, float x, float& pl);

// Interaction steps of nucleons (pion production), pions (absorption,
// production, elastic, charge exchange) and eta (JPAR 1) or omega (JPAR 2).
void nucnuc(int& ides);
void nucpion(int& ides);
void nucvmes(int jpar, int& ides);

// Nucleon-nucleon pion production, IQQ 1 one pion, 2 two pions, for a
// nucleon of total energy EIN (MeV) in the struck nucleon's frame on a
// proton (KA 1) or neutron: final state in nucnewprd (slots 1, 3
// nucleons; 2, 4 pions) with masses.
void nucprd(int iqq, float ein, int ka);

// Pion-nucleon pion production in channel KA (1 like pair, 2 unlike pair,
// 4 neutral pion) for a pion of total energy EIN (MeV) in the nucleon's
// frame: nucleon slot 1, pions slots 2 and 3 of nucnewprd; IERR 1 when no
// resonance mass was accepted.
void nucpiprd(float ein, int ka, int& ierr);

// Kaon-nucleon amplitude tables: grids (GeV) and rows of 8 complex
// amplitudes.
constexpr int kKbarN0Rows = 36;
constexpr int kKbarN1Rows = 23;
constexpr int kKNRows = 22;
extern const float kbarn0_grid[kKbarN0Rows];
extern const float kbarn0_amp[kKbarN0Rows][8][2];
extern const float kbarn1_grid[kKbarN1Rows];
extern const float kbarn1_amp[kKbarN1Rows][8][2];
extern const float kn_grid[kKNRows];
extern const float kn0_amp[kKNRows][8][2];
extern const float kn1_amp[kKNRows][8][2];

// Tables of the pion step (mb once scaled; see nucpion) on the pion's
// kinetic energy every 20 MeV, and of its production final state.
extern float xpeln[126], xpelp[126], xpelm[126], xpchx[126];
extern float xspip[117], xspin[117], xspim[117];
extern const float fripn[117], fmxsp[117], pcfsl1[117], pcfsl2[117], pnfsl1[117], pnfsl2[117];
extern const float pnmi[101];
