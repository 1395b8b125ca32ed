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

// Radial weight r^2 / (1 + exp((r - c)/a)) of the target's Fermi density.
float efrho(float r);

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
