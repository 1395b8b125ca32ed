// Eta and omega transport in the nucleus: the routines under eftrceta and
// eftrcomega.  Single precision; MeV, MeV/c, fm, mb.
#pragma once

// Pion cascade called for the pions an eta turns into; same arguments as
// eftrace.
using EfPionTransport = void (*)(float apn, float ap, int kin, const float x[3], const float pin[3],
                                 int& nabs, int& nzig, int& kfi, float pout[3]);

// Test seam: the pion cascade eftrceta hands its pions to (nullptr restores
// eftrace).
void eftrceta_set_pion_transport(EfPionTransport f);

// Decay of a resonance of mass W (MeV) at rest into eta N, pi N, pi Delta or
// rho N: masses used, momenta of the nucleon PN and of the mesons PM1, PM2
// (PM2 zero in two-body channels), channel NPI 0-3 and meson codes KF1,
// KF2.  NPI is -1 when no Delta or rho mass could be drawn.
void typdcy(float w, float& amn, float& amm1, float& amm2, float pn[3], float pm1[3], float pm2[3],
            int& npi, int& kf1, int& kf2);

// Breit-Wigner mass (peak AM0, width GAM, MeV) above 280 MeV that leaves
// room for a partner of mass AMREC in W; a negative value when none was
// drawn.
float rsmass(float w, float am0, float amrec, float gam);

// SIG: eta-nucleon cross section (mb) through N*(1535) and N*(1650) at
// invariant mass W (MeV) and centre-of-mass momentum PCMS (MeV/c).
void sigeta(float w, float pcms, float& sig);

// Mean free path (fm) at density RHO (fm^-3; a value <= 0 becomes 1e-6 in
// place) and cross section SIG (mb); infinite for SIG = 0.
float passl(float& rho, float sig);

// Outcome ITYPE 1-8 of one omega step of length STEP (fm) at distance DIST
// (fm) from the centre with momentum ABSP (MeV/c): 1-6 omega-nucleon
// channels, 7 decay, 8 nothing.
void efprobom(float absp, float dist, float step, int& itype);

// Final state of omega outcome ITYPE (1-7) for omega momentum P: product
// momenta PF[k], codes FPID, recoil nucleon PN, NUMP products.  A decay
// turns ITYPE into 11-13, an outcome outside 1-7 into -10 (NUMP 0); an
// outcome without room for its products (rho pi N below threshold) into 8,
// with NUMP 0.
void efkinom(int& itype, const float p[3], float pf[3][3], int fpid[3], float pn[3], int& nump);

// Omega-nucleon cross section (mb) of channel ICH (1-6) at omega momentum P
// (MeV/c), log-log interpolated and held at the table ends.
float efxsctom(float p, int ich);
