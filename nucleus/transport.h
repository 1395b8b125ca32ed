// Entries of the hadron transport in the nucleus called by the event
// driver, and the transport services it uses.  Momenta MeV/c, positions fm.
#pragma once

// Pion transport from X with momentum PIN for an A, Z target: NABS -1 left
// or not a pion, 0 ended inside; NZIG scatterings; KFI final code (100000
// when absorbed or turned into hadrons); POUT final momentum.
void eftrace(float apn, float ap, int kin, const float x[3], const float pin[3], int& nabs,
             int& nzig, int& kfi, float pout[3]);

// Eta transport: NDIS 0 left (PO1, KIN1 = 221), else 1 or 2 products.
void eftrceta(const float x[3], const float pin[3], int& nscat, int& ndis, float po1[3],
              float po2[3], int& kin1, int& kin2);

// Kaon rescattering: final momentum POUT and code KO.
void eftrcka(const float pin[3], int kin, float pout[3], int& ko, const float x[3]);

// Omega transport; products go to omegaout; NFLAG is set to 1.
void eftrcomega(const float x[3], const float pin[3], int kin, int& nflag);

// Decay of a free omega of momentum P (MeV/c): N products, codes IDS,
// lab momenta PD[k] (MeV/c).
void efomegadcy(const float p[3], int& n, int ids[3], float pd[3][3]);

// Nucleon rescattering, the last step of an event.
void nrintr();

// Reads the nucleon-rescattering cards (group "NUCRES") into nucres.
void nrcard();

// Version of the meson-transport library (191).
void eflibver(int& iver);

// Version of the nucleon-rescattering library (100).
void nrlibver(int& iver);

// ---------------------------------------------------------------------------
// Nucleon cascade (MeV, MeV/c, fm).

struct NrtaergetRecord;

// Carries one nucleon (code ID, 4-momentum PIN, start POSIN) through the
// target: up to 20 outputs (4-momenta POUT, codes IDOUT, positions POSOUT),
// NOUT of them.  MODE 2 and START 1 are the only modes.
void nrprton(const NrtaergetRecord& target, const float posin[3], const float pin[4], int id,
             float pout[][4], int idout[], float posout[][3], int& nout, int mode, int start);

// One-time density table of the cascade; START 0 is refused.
void nrinit(const NrtaergetRecord& target, int start);

// Start offset of the cascade: zero for START 1.
void nrstp(float offset[3], int start, int mode);

// Medium of the step at radius R (fm): fills nrcms and nrpart; four ranf.
void nrfermi(float r);

// Density shape at the NBIN bin edges RMIN + RBIN (i - 1) (RHO) and the
// shell contents (PROB).
void nrrodis(float rmin, float rbin, int nbin, float prob[], float rho[]);

// Relative density shape of the target at radius R (fm), in (0, 1).
float nrroxy(float r);

// Carries entry I (1-based) of vcwork, at XPOS (fm), through the cascade
// and appends its products; NVC2 is the running entry count.
void wgproton(int i, const float xpos[3], const NrtaergetRecord& target, int& nvc2);

// Test seams.  The pion cascade that nrintr calls for the pions the
// nucleon cascade makes (nullptr restores eftrace).
using NrPionTracker = void (*)(float apn, float ap, int kin, const float x[3], const float pin[3],
                               int& nabs, int& nzig, int& kfi, float pout[3]);
void nrintr_set_pion_tracker(NrPionTracker tracker);
// Forgets the cascade's density table, so the next cascade rebuilds it
// from the target record of that time.
void nrprton_reset();

// Pion cascade: density, step probabilities, final states and amplitudes.
// Momenta MeV/c, energies MeV, radii fm, cross sections mb.

struct EfComplex;

// Density at R relative to the central density, in (0, 1).
float efabrho(float r);

// Local proton Fermi momentum at R (MeV/c); A1, Z1 are not used.
float effrmgas(float a1, float z1, float r);

// Radius in oxygen (fm) with the density the target has at R.
float efconv2roxy(float r);

// Quasi-elastic probability per fm at kinetic energy T (MeV), radius R.
float efqepath(float t, float r);

// Absorption probability per fm at kinetic energy T (MeV), radius R.
float efabpath(float t, float r);

// Step probabilities at or below 500 MeV/c for kinetic energy TPI, radius
// DL and step DXXY: no interaction, quasi-elastic, absorption, forward.
void efpqeab(float tpi, float dl, float dxxy, float& pesc, float& pqe, float& pabs, float& pcoh);

// Step probabilities above 500 MeV/c for the pion momentum ABSPBST in the
// nucleon rest frame, pion charge NQPAI and nucleon charge NQN.
void efpqeabh(float abspbst, float dl, float dxxy, int nqpai, int nqn, float& pesc, float& pel,
              float& pinel, float& pcoh);

// Pion-nucleon total cross section SIGTOT (mb, halved) and elastic fraction
// RSIGEL at momentum P; IERROR 1 below 340 MeV/c.
void efpncrsh(float p, int nqpai, int nqn, float& sigtot, float& rsigel, int& ierror);

// Forward elastic scattering: POUT the scattered pion momentum of PIN.
void efcohsct(const float pin[3], float pout[3]);

// Mean multiplicity of pion-nucleon hadron production at PABS (MeV/c).
void efpnmltp(float pabs, int ichpi, int ichn, float& xmult, int& ierr);

// Hadron production at PIN (nucleon rest frame) and XPOS: products to
// piinth (nucleus frame); IERR 1 when nothing was produced.
void efhadpro(const float pin[3], const float xpos[3], int ichpi, int ichn, const float dirn[3],
              float gamn, int& ierr);

// Quasi-elastic scattering of pion IP, momentum P at RADIUS: final code IPF
// and momentum PSCAT (nucleus frame).
void efinels(int ip, const float p[3], int& ipf, float pscat[3], float radius);

// Reaction mode MODE and struck-nucleon momentum PNUC (local frame) for the
// pion PPI = (|p|, 0, 0); sets eflag.
void efsetpf(int ip, const float ppi[3], float pnuc[3], int& mode, float radius);

// Oxygen nucleon momentum density at P (s and p shells), per MeV/c.
float effrmmom(float p);

// Angular sums AMP of the squared amplitude of NMODE modes over the final
// directions that are not Pauli-blocked.
void efpfcost(const float pf[3], const float ppi[3], const float sk[3], const float gk[3],
              const float ev[3], float gm, int nmode, const int* modes, float* amp, float radius);

// Map MAP[cos][azimuth] (11 x 11) of the squared amplitude of MODE over the
// final CM directions, 0 where Pauli-blocked.
void efmakmap(const float pnuc[3], const float ppi[3], const float sk[3], const float gk[3],
              const float ev[3], float gm, int mode, float map[11][11], float radius);

// Scattering direction for MODE: final code IPF and pion momentum PSCAT
// (local frame).
void efscatt(int ip, const float ppi[3], const float pnuc[3], int mode, int& ipf, float pscat[3],
             float radius);

// Free partial waves at CM momentum Q: T/Q (S, D, 1/MeV), T/Q^3 (P, 1/MeV^3).
EfComplex efs11(float q);
EfComplex efs31(float q);
EfComplex efp11(float q);
EfComplex efp13(float q);
EfComplex efp31(float q);
EfComplex efp33(float q);
EfComplex efd13(float q);
EfComplex efd15(float q);

// Pauli-blocking corrected S and P waves for the pair SK (CM nucleon), GK
// (total lab momentum), PPI (lab pion) at radius R.
EfComplex efs11mc(const float sk[3], const float gk[3], const float ppi[3], float r);
EfComplex efs31mc(const float sk[3], const float gk[3], const float ppi[3], float r);
EfComplex efp11mc(const float sk[3], const float gk[3], const float ppi[3], float r);
EfComplex efp13mc(const float sk[3], const float gk[3], const float ppi[3], float r);
EfComplex efp31mc(const float sk[3], const float gk[3], const float ppi[3], float r);
EfComplex efp33mc(const float sk[3], const float gk[3], const float ppi[3], float r);

// Fills pshift for the pair SK, GK, PPI at radius R.
void efcalamp(const float sk[3], const float gk[3], const float ppi[3], float r);

// Squared amplitude (1/MeV^2) of MODE for initial and final CM nucleon
// momenta SK, SKD, from pshift; 0 for a mode outside 1-10.
float effsquar(int mode, const float sk[3], const float skd[3]);

// effsquar of NMODE (at most 4) modes for N final momenta SKD[p], with
// SKABS and SKDABS[p] the norms sqrt(x^2 + y^2 + z^2) of SK and SKD[p]: the
// same values, the angle terms taken once per point.  Into SQ[p][k] (0 for
// k from NMODE to 3) unless SQ is null; SUM[k] their sum over the points in
// order, from 0, unless SUM is null.
void effsquar_points(int nmode, const int* modes, const float sk[3], float skabs, int n,
                     const float (*skd)[3], const float* skdabs, float (*sq)[4], float* sum);
