// Final-state routines of multi-pion events: charges, KNO multiplicity,
// resonance mass, two-body momentum, Lorentz factor, forward/backward test.
#pragma once

// Electric charge of particle code IPART (charged hadrons count +-1 by the
// sign of the code).
int necharge(int ipart);

// KNO multiplicity density psi(N / AVN), log-linear between the table
// points z = 0, 0.2, ..., 3.0; 0 for z >= 3.
float fnpkno(int n, float avn);

// Pion multiplicity 1 ... 10 for hadronic mass W (GeV) from KNO scaling
// with <n> = 1.83 ln W^2; returns 0 if no multiplicity could be drawn.
int nemultip(float w);

// Charges of the hadrons of entries 4 ... 3 + MUL of nework (the nucleon and
// MUL - 1 pions), redrawn until they carry the charge of target minus
// lepton.  Returns 0, or 1 when no such assignment was drawn in 10000 tries.
int nekindpa(int mul);

// Breit-Wigner mass (centre M0, width GAMMA) below WMAX - MMIN, in the
// caller's unit; a negative value when none was drawn in 10000 tries.
float rnmass(float wmax, float m0, float mmin, float gamma);

// PABS: momentum of either product of AM -> M1 + M2 in the rest frame of
// AM; unchanged (with a message) below threshold.
void nedcy2bd(float am, float m1, float m2, float& pabs);

// Lorentz factor of velocity BETA; 10000 for |BETA| >= 1.
float fngamfct(float beta);

// ICHK 1 accepts the split of N pions (N <= 9) into NF forward ones at
// hadronic mass W (GeV), 0 rejects; always accepted for W <= 1.4.
void nechkfb(float w, int n, int nf, int& ichk);
